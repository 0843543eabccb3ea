#include "process.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace checker::process {

namespace {

using Clock = std::chrono::steady_clock;

// How much of standard error is kept: enough for any message, not for a flood.
constexpr std::size_t error_bound = 64 * 1024;

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe make_pipe() {
    int ends[2];
    if (pipe(ends) != 0) {
        return {};
    }
    // Only the child's copies, made by dup2, stay open across exec.
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    return {ends[0], ends[1]};
}

void close_fd(int &fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

std::string start_error_text(int error) {
    switch (error) {
    case ENOENT:
        return "comando nao encontrado";
    case EACCES:
        return "permissao negada (o arquivo pode executar?)";
    case ENOEXEC:
        return "o arquivo nao eh um programa que este sistema execute";
    default:
        return std::strerror(error);
    }
}

// The child's side: its own session, so no terminal is reachable and its whole group
// can be ended; then the command, or the reason it could not start.
[[noreturn]] void start_child(const std::vector<std::string> &command, Pipe &in, Pipe &out,
                              Pipe &err, Pipe &report) {
    setsid();
    std::signal(SIGPIPE, SIG_DFL);
    dup2(in.read, STDIN_FILENO);
    dup2(out.write, STDOUT_FILENO);
    dup2(err.write, STDERR_FILENO);
    std::vector<char *> arguments;
    for (const std::string &word : command) {
        arguments.push_back(const_cast<char *>(word.c_str()));
    }
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report.write, &error, sizeof error);
    _exit(127);
}

// The group of the command running now: a checker stopped by Ctrl-C or a signal ends it
// first, so that nothing of it is left behind.
volatile std::sig_atomic_t running_group = 0;

extern "C" void end_with_group(int signal) {
    if (running_group > 0) {
        kill(-static_cast<pid_t>(running_group), SIGKILL);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

Outcome run(const std::vector<std::string> &command, const std::string &input,
            std::chrono::milliseconds limit, std::size_t output_bound) {
    Outcome outcome;
    std::signal(SIGPIPE, SIG_IGN); // a command that leaves its input unread is no error here
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, end_with_group);
    }
    Pipe in = make_pipe(), out = make_pipe(), err = make_pipe(), report = make_pipe();
    if (in.read < 0 || out.read < 0 || err.read < 0 || report.read < 0) {
        outcome.start_error = std::strerror(errno);
        return outcome;
    }
    const pid_t child = fork();
    if (child < 0) {
        outcome.start_error = std::strerror(errno);
        return outcome;
    }
    if (child == 0) {
        start_child(command, in, out, err, report);
    }
    close_fd(in.read);
    close_fd(out.write);
    close_fd(err.write);
    close_fd(report.write);
    int exec_error = 0;
    const ssize_t got = ::read(report.read, &exec_error, sizeof exec_error);
    close_fd(report.read);
    if (got == sizeof exec_error) {
        waitpid(child, nullptr, 0);
        outcome.start_error = start_error_text(exec_error);
        close_fd(in.write);
        close_fd(out.read);
        close_fd(err.read);
        return outcome;
    }
    outcome.started = true;
    running_group = child;
    fcntl(in.write, F_SETFL, O_NONBLOCK);
    if (input.empty()) {
        close_fd(in.write);
    }

    const auto deadline = Clock::now() + limit;
    std::size_t input_at = 0;
    bool ended = false;
    int wait_status = 0;
    char buffer[65536];
    // Until the command has ended and both outputs are at their end: its end leaves them
    // readable, and what it started is ended then too, so that they close.
    while (!ended || out.read >= 0 || err.read >= 0) {
        if (!ended && waitpid(child, &wait_status, WNOHANG) == child) {
            ended = true;
            kill(-child, SIGKILL);
            close_fd(in.write);
        }
        if (ended && out.read < 0 && err.read < 0) {
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            outcome.timed_out = !ended;
            break;
        }
        pollfd watched[3];
        nfds_t count = 0;
        for (int fd : {out.read, err.read}) {
            if (fd >= 0) {
                watched[count++] = {fd, POLLIN, 0};
            }
        }
        if (in.write >= 0) {
            watched[count++] = {in.write, POLLOUT, 0};
        }
        // Short waits while the command runs, so that its end is seen soon; shortest once
        // its outputs are closed, which is most often its end.
        const bool outputs_closed = out.read < 0 && err.read < 0;
        const int wait_ms =
            static_cast<int>(std::min<long long>(left.count(), ended            ? 1000
                                                               : outputs_closed ? 1
                                                                                : 20));
        if (poll(watched, count, wait_ms) < 0 && errno != EINTR) {
            break;
        }
        for (nfds_t at = 0; at < count; ++at) {
            const int fd = watched[at].fd;
            if (watched[at].revents == 0) {
                continue;
            }
            if (fd == in.write) {
                const ssize_t sent = ::write(fd, input.data() + input_at, input.size() - input_at);
                if (sent > 0) {
                    input_at += static_cast<std::size_t>(sent);
                }
                if ((sent < 0 && errno != EAGAIN && errno != EINTR) || input_at == input.size()) {
                    close_fd(in.write);
                }
                continue;
            }
            const ssize_t read_now = ::read(fd, buffer, sizeof buffer);
            if (read_now < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (read_now <= 0) {
                close_fd(fd == out.read ? out.read : err.read);
                continue;
            }
            const auto size = static_cast<std::size_t>(read_now);
            if (fd == out.read) {
                outcome.output.append(buffer,
                                      std::min(size, output_bound + 1 - outcome.output.size()));
                if (outcome.output.size() > output_bound) {
                    outcome.output.resize(output_bound);
                    outcome.output_cut = true;
                }
            } else if (outcome.error.size() < error_bound) {
                outcome.error.append(buffer, std::min(size, error_bound - outcome.error.size()));
            }
        }
        if (outcome.output_cut) {
            break;
        }
    }
    // Nothing of the command's is left running, whichever way it went.
    kill(-child, SIGKILL);
    running_group = 0;
    if (!ended) {
        waitpid(child, &wait_status, 0);
        ended = !outcome.timed_out && !outcome.output_cut;
    }
    close_fd(in.write);
    close_fd(out.read);
    close_fd(err.read);
    if (ended) {
        if (WIFEXITED(wait_status)) {
            outcome.status = WEXITSTATUS(wait_status);
        } else if (WIFSIGNALED(wait_status)) {
            outcome.signal = WTERMSIG(wait_status);
        }
    }
    return outcome;
}

std::string own_folder(const char *argv0) {
    // The path it was started by, else the system's word for it (which, under an
    // emulator, is the emulator's).
    std::string file = argv0;
    if (file.find('/') == std::string::npos) {
        char path[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        file = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : ".";
    }
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

std::string program_file(const std::string &folder, const std::string &name) {
    return folder + "/" + name;
}

bool colour_terminal() { return isatty(STDOUT_FILENO) == 1; }

} // namespace checker::process
