#include "detail/platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <errno.h> // program_invocation_short_name
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
#include <stdlib.h> // getprogname
#endif

namespace console::platform {

namespace {

// A write beyond the file-size limit raises this signal before it fails. Sent by the
// system to the writer itself, it is let go, so that the write fails with "file too
// large" and is said as any write error; sent by anyone else it has its usual effect.
extern "C" void on_file_size_limit(int signal_number, siginfo_t *info, void *) {
    if (info->si_code == SI_USER && info->si_pid == getpid()) {
        return;
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number); // blocked while this runs; takes effect on return
}

} // namespace

void prepare_streams() {
    struct sigaction action {};
    action.sa_sigaction = on_file_size_limit;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    struct sigaction previous {};
    sigaction(SIGXFSZ, nullptr, &previous);
    if (previous.sa_handler == SIG_DFL) { // ignored or handled by the caller: left so
        sigaction(SIGXFSZ, &action, nullptr);
    }
#if defined(F_SETPIPE_SZ)
    // Bulk output into a pipe moves in far fewer steps through a larger pipe. Where the
    // system refuses, or standard output is no pipe at all, nothing changes.
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
}

bool input_is_terminal() {
    static const bool terminal = isatty(STDIN_FILENO) == 1;
    return terminal;
}

bool output_is_terminal() {
    static const bool terminal = isatty(STDOUT_FILENO) == 1;
    return terminal;
}

// The terminal on standard error is taken to be the dialogue's: two terminals at once
// are rare, and one of them could be named twice (/dev/tty and its own name).
bool error_shows_dialogue() {
    static const bool shows =
        isatty(STDERR_FILENO) == 1 && (output_is_terminal() || input_is_terminal());
    return shows;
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

std::string_view program_name() {
#if defined(__GLIBC__)
    return program_invocation_short_name;
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
    return getprogname();
#else
    return "programa";
#endif
}

// The key mode of the pause. Entering and leaving are mirrors. The signal handlers
// below leave it before a signal takes its usual effect, and enter it again when the
// program continues in the foreground. A program in the background never touches the
// modes: the terminal belongs to someone else then, and trying would stop it again.
namespace {

termios saved_modes;
volatile sig_atomic_t in_key_mode = 0; // set by this program and not yet left

// A terminal that is not the controlling one has no foreground to wait for.
bool in_foreground() {
    const pid_t group = tcgetpgrp(STDIN_FILENO);
    return group == -1 || group == getpgrp();
}

void enter_key_mode() {
    if (!in_foreground()) {
        in_key_mode = 0;
        return;
    }
    termios modes = saved_modes;
    modes.c_lflag &= ~ICANON; // one key, not a line: Enter is not needed
    modes.c_lflag &= ~ECHO;   // the key is not shown
    modes.c_iflag &= ~IXON;   // Ctrl-S and Ctrl-Q are keys, not a halt of the output
    modes.c_cc[VMIN] = 1;     // a read waits for one byte
    modes.c_cc[VTIME] = 0;    // and for as long as it takes
    // Marked first: a signal arriving during the change still restores the modes.
    in_key_mode = 1;
    // TCSAFLUSH drops what was typed ahead, so only a new key press counts.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &modes);
}

void leave_key_mode() {
    if (in_key_mode == 0) {
        return;
    }
    if (in_foreground()) {
        // TCSAFLUSH again: the rest of a key that sends several bytes (an arrow, F1)
        // must not spill into the shell.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes);
    }
    in_key_mode = 0;
}

// Every signal whose default action ends the program; each restores the modes first.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS, SIGFPE,  SIGUSR1,   SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS, SIGPROF, SIGVTALRM,
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
};

template <class Act> void for_each_ending_signal(Act act) {
    for (const int signal_number : ending_signals) {
        act(signal_number);
    }
#if defined(SIGRTMIN)
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        act(signal_number);
    }
#endif
}

struct sigaction previous[NSIG];
sigset_t handled; // blocked while any handler runs, and while the main path changes modes

extern "C" void on_ending_signal(int signal_number) {
    leave_key_mode();
    std::signal(signal_number, SIG_DFL);
    // Blocked while this handler runs; delivered with its default effect on return.
    std::raise(signal_number);
}

void install(int signal_number, void (*handler)(int), struct sigaction *previous_action) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handled;
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, nullptr, previous_action);
    // A signal the caller chose to ignore stays ignored.
    if (previous_action->sa_handler != SIG_IGN) {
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
    struct sigaction kept {};
    install(SIGTSTP, on_stop_signal, &kept);
    // A group with no parent in the session (a program that heads its own session) is
    // never stopped: the stop is discarded and no continue follows, so the pause takes
    // the key mode back here. After a real stop the pending continue does that.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGCONT) == 0) {
        enter_key_mode();
    }
    errno = saved_errno;
}

// After any stop (Ctrl-Z, or a stop signal that cannot be caught) and any continue.
extern "C" void on_continue(int) {
    const int saved_errno = errno;
    enter_key_mode();
    errno = saved_errno;
}

class SignalsBlocked {
  public:
    SignalsBlocked() { sigprocmask(SIG_BLOCK, &handled, &before_); }
    SignalsBlocked(const SignalsBlocked &) = delete;
    SignalsBlocked &operator=(const SignalsBlocked &) = delete;
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

  private:
    sigset_t before_;
};

} // namespace

void wait_for_key() {
    if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) {
        return;
    }
    sigemptyset(&handled);
    for_each_ending_signal([](int signal_number) { sigaddset(&handled, signal_number); });
    sigaddset(&handled, SIGTSTP);
    sigaddset(&handled, SIGCONT);
    {
        const SignalsBlocked blocked;
        for_each_ending_signal([](int signal_number) {
            install(signal_number, on_ending_signal, &previous[signal_number]);
        });
        install(SIGTSTP, on_stop_signal, &previous[SIGTSTP]);
        install(SIGCONT, on_continue, &previous[SIGCONT]);
        enter_key_mode();
    }

    char key = 0;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }

    // Signals that arrive from here on take their usual effect once the modes are back.
    const SignalsBlocked blocked;
    leave_key_mode();
    for (const int signal_number : {SIGTSTP, SIGCONT}) {
        sigaction(signal_number, &previous[signal_number], nullptr);
    }
    for_each_ending_signal(
        [](int signal_number) { sigaction(signal_number, &previous[signal_number], nullptr); });
}

} // namespace console::platform
