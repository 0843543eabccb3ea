#include "process.hpp"

#include "start-windows.hpp"

#include <algorithm>
#include <atomic>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace checker::process {

namespace {

constexpr std::size_t error_bound = 64 * 1024;

// What a learner's version and all it starts may take at once.
constexpr DWORD learner_processes = 64;
constexpr SIZE_T learner_memory = SIZE_T{1024} * 1024 * 1024;

std::string system_text(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "comando nao encontrado";
    case ERROR_ACCESS_DENIED:
        return "permissao negada";
    case ERROR_BAD_EXE_FORMAT:
        return "o arquivo nao eh um programa que este sistema execute";
    default:
        return "erro do sistema " + std::to_string(code);
    }
}

struct Reader {
    HANDLE pipe;
    std::string *text;
    std::size_t bound;
    HANDLE job;
    std::atomic<bool> cut{false};
};

// Reads one output to its end; past the bound, ends the job so that the end comes.
DWORD WINAPI read_all(LPVOID parameter) {
    auto &reader = *static_cast<Reader *>(parameter);
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(reader.pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        const std::size_t room = reader.bound + 1 - std::min(reader.text->size(), reader.bound + 1);
        reader.text->append(buffer, std::min<std::size_t>(got, room));
        if (reader.text->size() > reader.bound) {
            reader.text->resize(reader.bound);
            if (reader.job != nullptr) {
                reader.cut = true;
                TerminateJobObject(reader.job, 1);
            }
        }
    }
    return 0;
}

struct Writer {
    HANDLE pipe;
    const std::string *text;
};

DWORD WINAPI write_all(LPVOID parameter) {
    auto &writer = *static_cast<Writer *>(parameter);
    std::size_t at = 0;
    DWORD sent = 0;
    while (at < writer.text->size() &&
           WriteFile(writer.pipe, writer.text->data() + at,
                     static_cast<DWORD>(std::min<std::size_t>(writer.text->size() - at, 1 << 16)),
                     &sent, nullptr)) {
        at += sent;
    }
    CloseHandle(writer.pipe);
    return 0;
}

} // namespace

Outcome run(const std::vector<std::string> &command, const std::string &input,
            std::chrono::milliseconds limit, std::size_t output_bound, Author author) {
    Outcome outcome;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
    if (!CreatePipe(&in_read, &in_write, &inherited, 0) ||
        !CreatePipe(&out_read, &out_write, &inherited, 0) ||
        !CreatePipe(&err_read, &err_write, &inherited, 0)) {
        outcome.start_error = system_text(GetLastError());
        return outcome;
    }
    // The checker's own ends are not the child's.
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

    // A learner's version, with at most so many processes and so much memory.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (author == Author::learner) {
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_ACTIVE_PROCESS | JOB_OBJECT_LIMIT_JOB_MEMORY;
        limits.BasicLimitInformation.ActiveProcessLimit = learner_processes;
        limits.JobMemoryLimit = learner_memory;
    }
    const Started started = start_in_job(command, in_read, out_write, err_write, limits);
    CloseHandle(in_read);
    CloseHandle(out_write);
    CloseHandle(err_write);
    if (started.process == nullptr) {
        outcome.start_error = system_text(started.error);
        CloseHandle(in_write);
        CloseHandle(out_read);
        CloseHandle(err_read);
        return outcome;
    }
    outcome.started = true;
    const HANDLE job = started.job;

    Reader out{out_read, &outcome.output, output_bound, job};
    Reader err{err_read, &outcome.error, error_bound, nullptr};
    Writer in{in_write, &input};
    HANDLE threads[3] = {CreateThread(nullptr, 0, read_all, &out, 0, nullptr),
                         CreateThread(nullptr, 0, read_all, &err, 0, nullptr),
                         CreateThread(nullptr, 0, write_all, &in, 0, nullptr)};
    const DWORD waited = WaitForSingleObject(started.process, static_cast<DWORD>(limit.count()));
    if (waited == WAIT_TIMEOUT) {
        outcome.timed_out = true;
    }
    // Nothing of the command's is left running, whichever way it went; then its
    // outputs close and the threads end.
    if (job != nullptr) {
        TerminateJobObject(job, 1);
    }
    if (waited == WAIT_TIMEOUT) {
        TerminateProcess(started.process, 1);
    }
    WaitForSingleObject(started.process, INFINITE);
    // A pipe whose writer lives on outside the job: give up on the rest of it.
    if (WaitForMultipleObjects(2, threads, TRUE, 5000) == WAIT_TIMEOUT) {
        CancelSynchronousIo(threads[0]);
        CancelSynchronousIo(threads[1]);
    }
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    CancelSynchronousIo(threads[2]);
    WaitForSingleObject(threads[2], INFINITE);
    outcome.output_cut = out.cut;
    // A program in the C runtime's text mode, as most are here, ends its lines with CR LF:
    // that is this system's line feed, and counts as one.
    std::string &output = outcome.output;
    std::size_t kept = 0;
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (!(output[at] == '\r' && at + 1 < output.size() && output[at + 1] == '\n')) {
            output[kept++] = output[at];
        }
    }
    output.resize(kept);
    DWORD code = 0;
    GetExitCodeProcess(started.process, &code);
    if (!outcome.timed_out && !outcome.output_cut) {
        // An unhandled exception ends a process with its code, as 0xC0000005.
        if (code >= 0xC0000000UL) {
            outcome.exception = code;
        } else {
            outcome.status = static_cast<int>(code);
        }
    }
    for (HANDLE thread : threads) {
        CloseHandle(thread);
    }
    CloseHandle(out_read);
    CloseHandle(err_read);
    CloseHandle(started.process);
    if (job != nullptr) {
        CloseHandle(job);
    }
    return outcome;
}

std::string own_folder(const char *argv0) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string file = length > 0 && length < sizeof path ? std::string(path, length) : argv0;
    const std::size_t slash = file.find_last_of("\\/");
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

std::string program_file(const std::string &folder, const std::string &name) {
    return folder + "\\" + name + ".exe";
}

bool colour_terminal() {
    // A console that takes the terminal sequences for colour, as newer ones do.
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode)) {
        return false;
    }
    return SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

} // namespace checker::process
