#include "detail/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace console::platform {

namespace {

HANDLE input_handle() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE output_handle() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// A console, not a file, pipe or device: the NUL device passes for a terminal with
// _isatty, but has no console mode.
bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Consoles of older systems refuse a transfer much beyond 64 KiB; pipes and files take
// more at once.
std::size_t most_at_once(bool console) { return console ? 1 << 15 : 1 << 20; }

// Ctrl-Z is how a person at a console ends the input (then Enter).
constexpr char end_of_input_key = 0x1a;
bool input_ended = false;

// The frame's error numbers are the C library's (errno), as on other systems, so they
// read alike; a system error without a counterpart is an input and output error.
int error_number(DWORD code, HANDLE handle) {
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
        return EIO;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    // A pipe's reader has gone: broken, being closed, or no longer connected.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return EPIPE;
    case ERROR_INVALID_FUNCTION: {
        // What a directory answers to a read.
        FILE_BASIC_INFO information;
        if (GetFileInformationByHandleEx(handle, FileBasicInfo, &information, sizeof information) &&
            (information.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return EISDIR;
        }
        return EINVAL;
    }
    default:
        return EIO;
    }
}

} // namespace

// The bytes go through the system's handles, past the C runtime and its text mode, so
// a line feed goes out as it is.
void prepare_streams() {}

bool input_is_terminal() {
    static const bool terminal = is_console(input_handle());
    return terminal;
}

bool output_is_terminal() {
    static const bool terminal = is_console(output_handle());
    return terminal;
}

// A process has one console at most: any two streams that are consoles share it.
bool error_shows_dialogue() {
    static const bool shows =
        is_console(GetStdHandle(STD_ERROR_HANDLE)) && (output_is_terminal() || input_is_terminal());
    return shows;
}

Transfer read_input(std::span<char> buffer) {
    if (input_ended) {
        return {};
    }
    const DWORD wanted =
        static_cast<DWORD>(std::min(buffer.size(), most_at_once(input_is_terminal())));
    DWORD count = 0;
    if (!ReadFile(input_handle(), buffer.data(), wanted, &count, nullptr)) {
        const DWORD error = GetLastError();
        // A pipe whose writer has closed it reads as an error on Windows: it is the end.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            return {};
        }
        return {0, error_number(error, input_handle())};
    }
    if (input_is_terminal()) {
        const char *end =
            static_cast<const char *>(std::memchr(buffer.data(), end_of_input_key, count));
        if (end != nullptr) {
            input_ended = true;
            // The console echoed the line's Enter, after the bytes that count.
            const bool line_ended = count > 0 && buffer[count - 1] == '\n';
            return {static_cast<std::size_t>(end - buffer.data()), 0, line_ended};
        }
    }
    return {count, 0};
}

namespace {

int write_all(HANDLE handle, bool console, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min(bytes.size(), most_at_once(console)));
        DWORD count = 0;
        if (!WriteFile(handle, bytes.data(), wanted, &count, nullptr)) {
            return error_number(GetLastError(), handle);
        }
        bytes.remove_prefix(count);
    }
    return 0;
}

} // namespace

int write_output(std::string_view bytes) {
    return write_all(output_handle(), output_is_terminal(), bytes);
}

void write_error(std::string_view bytes) {
    const HANDLE error_handle = GetStdHandle(STD_ERROR_HANDLE);
    write_all(error_handle, is_console(error_handle), bytes);
}

bool is_closed_reader(int error) { return error == EPIPE; }

std::string_view program_name() {
    static const std::string name = [] {
        char path[MAX_PATH];
        const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string file(path, length);
        file.erase(0, file.find_last_of("\\/") + 1);
        const std::size_t suffix = file.size() >= 4 ? file.size() - 4 : file.size();
        if (_stricmp(file.c_str() + suffix, ".exe") == 0) {
            file.erase(suffix);
        }
        return file.empty() ? std::string("programa") : file;
    }();
    return name;
}

namespace {

DWORD saved_mode = 0;

// Ctrl-Break or a closed window during the pause: the console's modes are put back,
// then the process ends as it would have.
BOOL WINAPI leave_key_mode(DWORD) {
    SetConsoleMode(input_handle(), saved_mode);
    return FALSE; // on to the next handler, in the end the system's
}

// A key pressed, as the console records it: an arrow or a function key is one record,
// so nothing of it is left for whatever reads the console next. A key released, or a
// Shift, Ctrl, Alt or lock key alone, is not a key press.
bool is_key_press(const INPUT_RECORD &record) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) {
        return false;
    }
    switch (record.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return false;
    default:
        return true;
    }
}

} // namespace

void wait_for_key() {
    const HANDLE console = input_handle();
    if (GetConsoleMode(console, &saved_mode) == 0) {
        return;
    }
    SetConsoleCtrlHandler(leave_key_mode, TRUE);
    // No line editing, no echo, and Ctrl-C a key like any other.
    SetConsoleMode(console,
                   saved_mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
    // Keys typed ahead do not count: only a new key press ends the pause.
    FlushConsoleInputBuffer(console);
    INPUT_RECORD record;
    DWORD count = 0;
    while (ReadConsoleInputW(console, &record, 1, &count) != 0 &&
           (count == 0 || !is_key_press(record))) {
    }
    SetConsoleMode(console, saved_mode);
    SetConsoleCtrlHandler(leave_key_mode, FALSE);
}

} // namespace console::platform
