/*
 * Runs a command inside a Windows job object, with NUL as its input and two files for its outputs,
 * and polls or ends it through kept handles. The constructor opens the files and takes over the
 * process and job handles that start_in_job gives back; the destructor closes them. Two sentinels
 * steer the rest: process_ is -1 when there is no process, group_ is 0 when there is no job.
 * reaped_ marks an end already seen, after which end() does nothing.
 */
#include "jobs.hpp"

#include "start-windows.hpp"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace checker::jobs {

namespace {

HANDLE handle(long long value) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(value)); }
long long value(HANDLE handle) {
    return static_cast<long long>(reinterpret_cast<intptr_t>(handle));
}

HANDLE open_file(const std::string &name, bool writing) {
    // TRUE makes the handle inheritable, without which a child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(name.c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

Job::Job(const std::vector<std::string> &command, const std::string &output_file,
         const std::string &error_file) {
    HANDLE input = open_file("NUL", false);
    HANDLE output = open_file(output_file, true);
    HANDLE error = open_file(error_file, true);
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
        error == INVALID_HANDLE_VALUE) {
        start_error_ = "erro do sistema " + std::to_string(GetLastError());
    } else if (const Started started = start_in_job(command, input, output, error, {});
               started.process == nullptr) {
        start_error_ =
            started.error == ERROR_FILE_NOT_FOUND || started.error == ERROR_PATH_NOT_FOUND
                ? "comando nao encontrado"
                : "erro do sistema " + std::to_string(started.error);
    } else {
        process_ = value(started.process);
        group_ = value(started.job);
    }
    // Reached on success and on failure, so that the checker keeps none of the three open; a file
    // that did not open is skipped.
    for (HANDLE opened : {input, output, error}) {
        if (opened != nullptr && opened != INVALID_HANDLE_VALUE) {
            CloseHandle(opened);
        }
    }
}

Job::Job(Job &&other) noexcept
    : start_error_(std::move(other.start_error_)), process_(other.process_), group_(other.group_),
      reaped_(other.reaped_) {
    // Both go back to their own sentinel, or the two destructors would close the same handles
    // twice.
    other.process_ = -1;
    other.group_ = 0;
}

Job::~Job() {
    if (process_ != -1) {
        if (!reaped_) {
            end(true);
            // Termination only begins with the call above; the wait holds the destructor until the
            // process is really gone.
            WaitForSingleObject(handle(process_), INFINITE);
        }
        CloseHandle(handle(process_));
    }
    if (group_ != 0) {
        CloseHandle(handle(group_));
    }
}

bool Job::ended(int *status) {
    if (process_ == -1 || reaped_) {
        *status = -1;
        return true;
    }
    // A timeout of 0 makes this a poll: it returns at once while the command runs.
    if (WaitForSingleObject(handle(process_), 0) != WAIT_OBJECT_0) {
        return false;
    }
    reaped_ = true;
    DWORD code = 0;
    GetExitCodeProcess(handle(process_), &code);
    if (group_ != 0) {
        // The command's own code is already read, so this reaches only what it left running in the
        // job. The handles stay open for the destructor.
        TerminateJobObject(handle(group_), 1);
    }
    // An exception, or the job ended from here, is no exit status of its own.
    *status = code >= 0xC0000000UL || code > 255 ? -1 : static_cast<int>(code);
    return true;
}

void Job::end(bool) {
    // Windows has no gentler way: the job's end reaches what the checker started too.
    if (process_ != -1 && !reaped_) {
        if (group_ != 0) {
            TerminateJobObject(handle(group_), 1);
        } else {
            TerminateProcess(handle(process_), 1);
        }
    }
}

bool error_terminal() { return _isatty(_fileno(stderr)) != 0; }

bool runs_by_itself(const std::string &file) {
    // The extension counts in any case, as "Prog.EXE" becomes ".exe"; a name without a dot gives
    // an empty one and is refused.
    const std::size_t dot = file.find_last_of('.');
    std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".exe" || extension == ".bat" || extension == ".cmd" || extension == ".com";
}

const char *python() { return "python"; }
const char *c_compiler() { return "gcc"; }
const char *cpp_compiler() { return "g++"; }
std::string executable_name(const std::string &stem) { return stem + ".exe"; }

} // namespace checker::jobs
