#include "process.hpp"

#include "confinement.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace checker::process {

namespace {

using Clock = std::chrono::steady_clock;

// How much of standard error is kept: enough for any message, not for a flood.
constexpr std::size_t error_bound = 64 * 1024;

// Output past this much is kept in room made once for the whole bound, never copied.
constexpr std::size_t small_output = 1024 * 1024;

struct Pipe {
    int read = -1;
    int write = -1;
};

void close_fd(int &fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Both ends close on exec; neither is a standard stream's number, so that when the checker
// was started without one, the child's dup2 still makes its copy (a dup2 onto itself
// would keep close-on-exec).
Pipe make_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return {};
    }
    for (int &end : ends) {
        if (end <= STDERR_FILENO) {
            const int moved = fcntl(end, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            close(end);
            end = moved;
        }
    }
    return {ends[0], ends[1]};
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

// The command as it is started: its program found as a shell finds it, and each word that
// names a file or folder here with its full path, since a version starts in a folder of
// its own.
std::vector<std::string> resolved(const std::vector<std::string> &command, int &error) {
    std::vector<std::string> words;
    std::error_code unknown;
    for (const std::string &word : command) {
        if (words.empty()) {
            words.push_back(confinement::find_program(word, error));
            if (words.back().empty()) {
                return {};
            }
            words.back() = std::filesystem::absolute(words.back(), unknown).lexically_normal();
        } else if (!word.empty() && word.front() != '-' && word.front() != '/' &&
                   std::filesystem::exists(word, unknown)) {
            words.push_back(std::filesystem::absolute(word, unknown).lexically_normal());
        } else {
            words.push_back(word);
        }
    }
    return words;
}

// A command under way: the checker's ends of its streams, and how it is confined.
struct Running {
    Pipe in, out, err;
    confinement::Case confined;
    confinement::End end;
    Clock::time_point deadline;
};

bool start(const std::vector<std::string> &command, std::chrono::milliseconds limit, Author author,
           Running &running, Outcome &outcome) {
    int error = 0;
    const std::vector<std::string> words = resolved(command, error);
    if (words.empty()) {
        outcome.start_error = start_error_text(error);
        return false;
    }
    Pipe in = make_pipe(), out = make_pipe(), err = make_pipe(), report = make_pipe();
    if (in.read < 0 || out.read < 0 || err.read < 0 || report.read < 0) {
        outcome.start_error = std::strerror(errno);
        for (Pipe *pipe : {&in, &out, &err, &report}) {
            close_fd(pipe->read);
            close_fd(pipe->write);
        }
        return false;
    }
    running.confined =
        confinement::start(words, {in.read, out.write, err.write, report.write}, limit, author);
    const int fork_error = errno;
    close_fd(in.read);
    close_fd(out.write);
    close_fd(err.write);
    close_fd(report.write);
    running.in = in;
    running.out = out;
    running.err = err;
    if (running.confined.child < 0) {
        close_fd(report.read);
        outcome.start_error = std::strerror(fork_error);
        return false;
    }
    // The command's copy of the report's end closes at its exec, or brings the reason;
    // the keeper's copy closes just after it starts the command, unless the command stops
    // the keeper at once, which is then woken. At the limit, whatever is known stands.
    running.deadline = Clock::now() + limit;
    int exec_error = 0;
    ssize_t got = 0;
    for (pollfd readable{report.read, POLLIN, 0}; Clock::now() < running.deadline;) {
        if (poll(&readable, 1, 20) > 0) {
            got = ::read(report.read, &exec_error, sizeof exec_error);
            break;
        }
        confinement::wake(running.confined);
    }
    close_fd(report.read);
    if (got == sizeof exec_error) {
        confinement::finish(running.confined, {});
        outcome.start_error = start_error_text(exec_error);
        return false;
    }
    outcome.started = true;
    return true;
}

void keep_output(std::string &kept, const char *bytes, std::size_t size, std::size_t bound,
                 bool &cut) {
    if (kept.size() + size > small_output && kept.capacity() < bound + 1) {
        kept.reserve(bound + 1);
    }
    kept.append(bytes, std::min(size, bound + 1 - kept.size()));
    if (kept.size() > bound) {
        kept.resize(bound);
        cut = true;
    }
}

// Feeds the input and keeps the outputs until the command has ended and both outputs are
// at their end (its end leaves them readable, and what it started is ended then too, so
// that they close), or until the time limit or the output's bound.
void pump(Running &running, const std::string &input, std::size_t output_bound, Outcome &outcome) {
    fcntl(running.in.write, F_SETFL, O_NONBLOCK);
    if (input.empty()) {
        close_fd(running.in.write);
    }
    std::size_t input_at = 0;
    char buffer[65536];
    int &out = running.out.read, &err = running.err.read, &in = running.in.write;
    while (!running.end.known || out >= 0 || err >= 0) {
        if (!running.end.known) {
            running.end = confinement::poll_end(running.confined);
            if (running.end.known) {
                close_fd(in);
            }
        }
        if (running.end.known && out < 0 && err < 0) {
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(running.deadline - Clock::now());
        if (left.count() <= 0) {
            outcome.timed_out = !running.end.known;
            break;
        }
        pollfd watched[4];
        nfds_t count = 0;
        for (int fd : {out, err}) {
            if (fd >= 0) {
                watched[count++] = {fd, POLLIN, 0};
            }
        }
        if (in >= 0) {
            watched[count++] = {in, POLLOUT, 0};
        }
        const int end_fd = running.confined.kept ? running.confined.link : running.confined.exited;
        if (!running.end.known && end_fd >= 0) {
            watched[count++] = {end_fd, POLLIN, 0};
        }
        // Short waits while the command runs, so that its end is seen soon even where no
        // descriptor tells of it; shortest once its outputs are closed, which is most often
        // its end.
        const bool outputs_closed = out < 0 && err < 0;
        const int wait_ms =
            static_cast<int>(std::min<long long>(left.count(), running.end.known ? 1000
                                                               : outputs_closed  ? 1
                                                                                 : 20));
        if (poll(watched, count, wait_ms) < 0 && errno != EINTR) {
            break;
        }
        for (nfds_t at = 0; at < count; ++at) {
            const int fd = watched[at].fd;
            if (watched[at].revents == 0 || fd == end_fd) {
                continue;
            }
            if (fd == in) {
                const ssize_t sent = ::write(fd, input.data() + input_at, input.size() - input_at);
                if (sent > 0) {
                    input_at += static_cast<std::size_t>(sent);
                }
                if ((sent < 0 && errno != EAGAIN && errno != EINTR) || input_at == input.size()) {
                    close_fd(in);
                }
                continue;
            }
            const ssize_t read_now = ::read(fd, buffer, sizeof buffer);
            if (read_now < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (read_now <= 0) {
                close_fd(fd == out ? out : err);
                continue;
            }
            const auto size = static_cast<std::size_t>(read_now);
            if (fd == out) {
                keep_output(outcome.output, buffer, size, output_bound, outcome.output_cut);
            } else if (outcome.error.size() < error_bound) {
                outcome.error.append(buffer, std::min(size, error_bound - outcome.error.size()));
            }
        }
        if (outcome.output_cut) {
            break;
        }
    }
}

// Ends whatever of the command's is left, whichever way it went, and says how it ended
// if it ended by itself.
void close_streams(Running &running) {
    close_fd(running.in.write);
    close_fd(running.out.read);
    close_fd(running.err.read);
}

void collect(Running &running, Outcome &outcome) {
    const confinement::End end = confinement::finish(running.confined, running.end);
    close_streams(running);
    if (end.known && !outcome.timed_out && !outcome.output_cut) {
        if (WIFEXITED(end.wait_status)) {
            outcome.status = WEXITSTATUS(end.wait_status);
        } else if (WIFSIGNALED(end.wait_status)) {
            outcome.signal = WTERMSIG(end.wait_status);
        }
    }
}

} // namespace

Outcome run(const std::vector<std::string> &command, const std::string &input,
            std::chrono::milliseconds limit, std::size_t output_bound, Author author) {
    Outcome outcome;
    Running running;
    if (start(command, limit, author, running, outcome)) {
        pump(running, input, output_bound, outcome);
        collect(running, outcome);
    } else {
        close_streams(running);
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
