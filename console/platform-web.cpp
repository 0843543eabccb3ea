// The frame's system part in a WebAssembly module. The host (the page, or node)
// supplies standard input and the key of the pause, and takes the output: a read and
// the pause suspend the module until the host calls back, writes go out at once, and
// the host may hold the program as an operation begins.
#include "detail/platform.hpp"

#include <array>
#include <cerrno>
#include <emscripten.h>
#include <string>

namespace console::platform {

namespace {

// The host is Module.host, set by whoever instantiates the module. A call back into
// the module after a suspension may end the program (exit); that is the host's to see
// through onExit, not an error.
// clang-format off
EM_JS(int, host_is_terminal, (int stream), { return Module.host.isTerminal(stream) ? 1 : 0; });

// The count of bytes read, or minus the C library's number of a read error.
EM_JS(int, host_read, (char *buffer, int size), {
    return Asyncify.handleSleep(function(wakeUp) {
        Module.host.read(size, function(bytes, error) {
            HEAPU8.set(bytes, buffer);
            Module.host.resume(wakeUp, error ? -(ERRNO_CODES[error] || ERRNO_CODES.EIO)
                                             : bytes.length);
        });
    });
});

EM_JS(void, host_wait_for_key, (), {
    Asyncify.handleSleep(function(wakeUp) {
        Module.host.waitForKey(function() { Module.host.resume(wakeUp, 0); });
    });
});

// The host names an error as the system does ("EPIPE", "ENOSPC"); the module's C
// library has its own numbers for them.
EM_JS(int, host_write, (int stream, const char *bytes, int size), {
    var error = Module.host.write(stream, HEAPU8.slice(bytes, bytes + size));
    return error ? ERRNO_CODES[error] || ERRNO_CODES.EIO : 0;
});

// Hosts that do not follow the steps (node's) need not have step. The page may hold the
// program as a step begins, until its terminal has caught up with the output and the
// page has had its turn: step then returns what to call with the way on. Woken, the
// program passes through here again, and only goes on.
EM_JS(void, host_step, (int step, int buffered), {
    if (Asyncify.state === Asyncify.State.Rewinding) {
        Asyncify.handleSleep(function() {});
        return;
    }
    var hold = Module.host.step ? Module.host.step(step, buffered) : null;
    if (hold) {
        Asyncify.handleSleep(function(wakeUp) {
            hold(function() { Module.host.resume(wakeUp, 0); });
        });
    }
});

EM_JS(int, host_program_name, (char *buffer, int size),
      { return stringToUTF8(Module['thisProgram'], buffer, size); });
// clang-format on

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

} // namespace

void prepare_streams() {}

bool input_is_terminal() {
    static const bool terminal = host_is_terminal(standard_input) == 1;
    return terminal;
}

bool output_is_terminal() {
    static const bool terminal = host_is_terminal(standard_output) == 1;
    return terminal;
}

bool error_shows_dialogue() {
    static const bool shows =
        host_is_terminal(standard_error) == 1 && (output_is_terminal() || input_is_terminal());
    return shows;
}

Transfer read_input(std::span<char> buffer) {
    const int count = host_read(buffer.data(), static_cast<int>(buffer.size()));
    if (count < 0) {
        return {0, -count};
    }
    return {static_cast<std::size_t>(count), 0};
}

int write_output(std::string_view bytes) {
    return host_write(standard_output, bytes.data(), static_cast<int>(bytes.size()));
}

void write_error(std::string_view bytes) {
    host_write(standard_error, bytes.data(), static_cast<int>(bytes.size()));
}

bool is_closed_reader(int error) { return error == EPIPE; }

std::string_view program_name() {
    static const std::string name = [] {
        std::array<char, 256> text{};
        const int length = host_program_name(text.data(), static_cast<int>(text.size()));
        return std::string(text.data(), static_cast<std::size_t>(length));
    }();
    return name;
}

void wait_for_key() { host_wait_for_key(); }

void begin_step(Step step, std::size_t buffered) {
    host_step(static_cast<int>(step), static_cast<int>(buffered));
}

} // namespace console::platform
