// A command started on Windows as the checker starts every one: with the given standard
// handles, in a console of its own that no one sees, and in a job of its own that holds
// it and all it starts, ended as one when the job's last handle closes (also when the
// checker ends without a word).
#pragma once

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "command-line-windows.hpp"

namespace checker {

struct Started {
    HANDLE process = nullptr; // null when it could not start
    HANDLE job = nullptr;     // null when the system gave none
    DWORD error = 0;          // why it could not start
};

// What a console of its own spares the checker: what the command writes there, a
// cleared screen included, stays off the checker's, and a wait for a key there is not
// ended by the keys a person types at the checker's. The command runs only once it is in
// the job, so nothing it starts escapes it.
inline Started start_in_job(const std::vector<std::string> &command, HANDLE input, HANDLE output,
                            HANDLE error, JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits) {
    std::string line = command_line(command);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    Started started;
    started.job = CreateJobObjectA(nullptr, nullptr);
    if (started.job != nullptr) {
        SetInformationJobObject(started.job, JobObjectExtendedLimitInformation, &limits,
                                sizeof limits);
    }
    PROCESS_INFORMATION created{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &created)) {
        started.error = GetLastError();
        if (started.job != nullptr) {
            CloseHandle(started.job);
            started.job = nullptr;
        }
        return started;
    }
    if (started.job != nullptr) {
        AssignProcessToJobObject(started.job, created.hProcess);
    }
    ResumeThread(created.hThread);
    CloseHandle(created.hThread);
    started.process = created.hProcess;
    return started;
}

} // namespace checker
