#include "console/platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <errno.h> // program_invocation_short_name
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
#include <stdlib.h> // getprogname
#endif

namespace console::platform {

void prepare_streams() {}

bool input_is_terminal() {
    static const bool terminal = isatty(STDIN_FILENO) == 1;
    return terminal;
}

bool output_is_terminal() {
    static const bool terminal = isatty(STDOUT_FILENO) == 1;
    return terminal;
}

Transfer read_input(std::span<char> buffer) {
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, buffer.data(), buffer.size());
        if (count >= 0) {
            return {static_cast<std::size_t>(count), 0};
        }
        if (errno != EINTR) {
            return {0, errno};
        }
    }
}

namespace {

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}

} // namespace

int write_output(std::string_view bytes) { return write_all(STDOUT_FILENO, bytes); }

void write_error(std::string_view bytes) { write_all(STDERR_FILENO, bytes); }

bool is_closed_reader(int error) { return error == EPIPE; }

std::string error_text(int error) { return std::strerror(error); }

std::string_view program_name() {
#if defined(__GLIBC__)
    return program_invocation_short_name;
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
    return getprogname();
#else
    return "programa";
#endif
}

// The key mode of the pause. Entering and leaving are mirrors; the signal handlers
// below leave it before a signal takes its usual effect, and enter it again after
// a stop.
namespace {

termios saved_modes;

void enter_key_mode() {
    termios modes = saved_modes;
    modes.c_lflag &= ~ICANON; // one key, not a line: Enter is not needed
    modes.c_lflag &= ~ECHO;   // the key is not shown
    modes.c_cc[VMIN] = 1;     // a read waits for one byte
    modes.c_cc[VTIME] = 0;    // and for as long as it takes
    // TCSAFLUSH drops what was typed ahead, so only a new key press counts.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &modes);
}

void leave_key_mode() {
    // TCSAFLUSH again: the rest of a key that sends several bytes (an arrow, F1)
    // must not spill into the shell.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes);
}

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t signal_count = std::size(ending_signals);
struct sigaction previous_ending[signal_count];
struct sigaction previous_stop;

extern "C" void on_ending_signal(int signal_number) {
    leave_key_mode();
    std::signal(signal_number, SIG_DFL);
    // Blocked while this handler runs; delivered with its default effect on return.
    std::raise(signal_number);
}

void install(int signal_number, void (*handler)(int), struct sigaction *previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, nullptr, previous);
    // A signal the caller chose to ignore stays ignored.
    if (previous->sa_handler != SIG_IGN) {
        sigaction(signal_number, &action, nullptr);
    }
}

extern "C" void on_stop_signal(int) {
    const int saved_errno = errno;
    leave_key_mode();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(SIGTSTP); // stopped here until continued
    struct sigaction ignored {};
    install(SIGTSTP, on_stop_signal, &ignored);
    enter_key_mode();
    errno = saved_errno;
}

} // namespace

void wait_for_key() {
    if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) {
        return;
    }
    for (std::size_t i = 0; i < signal_count; ++i) {
        install(ending_signals[i], on_ending_signal, &previous_ending[i]);
    }
    install(SIGTSTP, on_stop_signal, &previous_stop);
    enter_key_mode();

    char key = 0;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }

    leave_key_mode();
    sigaction(SIGTSTP, &previous_stop, nullptr);
    for (std::size_t i = 0; i < signal_count; ++i) {
        sigaction(ending_signals[i], &previous_ending[i], nullptr);
    }
}

} // namespace console::platform
