/*
 * Runs a test program as a child process, feeds it input and collects what it writes, how it ended
 * and whether it ran out of time. The command line comes from environment variables, which may put
 * a launcher in front of the program. One attempt makes the pipes, forks, then serves the pipes
 * and waits for the child's end in a single poll loop before reaping it. The public entry repeats
 * an attempt once after a timeout or a launch that wine failed.
 */
#include "process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// A child that stops reading must not kill the test with SIGPIPE.
const bool sigpipe_ignored = [] {
    // With the signal ignored, writing to a closed pipe fails with an error instead, and the poll
    // loop then closes its end.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

// Reads errno, so it must directly follow the call it judges.
void check(bool ok, const char *what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

// Close-on-exec drops these descriptors in the started program; the dup2 copies do not inherit the
// flag and stay. Otherwise the child would hold the write end of its own input and never see its
// end.
void make_pipe(int fds[2]) { check(pipe2(fds, O_CLOEXEC) == 0, "pipe"); }

// A variable that is set but empty counts as set and gives an empty string, not the fallback.
std::string from_environment(const char *variable, std::string_view otherwise) {
    const char *value = std::getenv(variable);
    return std::string(value != nullptr ? std::string_view(value) : otherwise);
}

} // namespace

std::string program_path(std::string_view name) {
    return from_environment("CONSOLE_PROGRAM_DIR", PROGRAM_DIR) + "/" + std::string(name) +
           from_environment("CONSOLE_PROGRAM_SUFFIX", "");
}

std::vector<std::string> program_command(std::string_view name) {
    std::vector<std::string> command;
    // Splits at whitespace with no quoting, so a launcher path containing a space would become two
    // words. An empty launcher adds none.
    std::istringstream launcher(from_environment("CONSOLE_LAUNCHER", ""));
    for (std::string word; launcher >> word;) {
        command.push_back(word);
    }
    command.push_back(program_path(name));
    return command;
}

Outcome run(std::string_view program, std::string_view input) {
    return run(Launch{std::string(program), std::string(input)});
}

namespace {

Outcome run_once(const Launch &launch) {
    (void)sigpipe_ignored;
    // out stays at -1 when the caller supplies the output descriptor; later steps skip negative
    // descriptors.
    int in[2], out[2] = {-1, -1}, err[2];
    make_pipe(in);
    make_pipe(err);
    if (launch.output_fd < 0) {
        make_pipe(out);
    }
    const std::vector<std::string> command = program_command(launch.program);
    std::vector<char *> arguments;
    for (const std::string &word : command) {
        // The pointers lead into command's strings, so command must stay unchanged until the exec.
        arguments.push_back(const_cast<char *>(word.c_str()));
    }
    arguments.push_back(nullptr);

    const pid_t pid = fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL); // an ignored signal would stay ignored across exec
        setpgid(0, 0);                 // a group of its own: a launcher's children end with it
        if (launch.file_size_limit >= 0) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered; the hard one is kept as read.
            limit.rlim_cur = static_cast<rlim_t>(launch.file_size_limit);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        dup2(launch.input_fd >= 0 ? launch.input_fd : in[0], STDIN_FILENO);
        dup2(launch.output_fd >= 0 ? launch.output_fd : out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execvp(arguments[0], arguments.data());
        const std::string failure =
            "cannot start " + command[0] + ": " + std::strerror(errno) + "\n";
        [[maybe_unused]] const ssize_t said = write(STDERR_FILENO, failure.data(), failure.size());
        // Reached only if execvp failed. _exit skips the exit handlers and buffered output that
        // fork copied from the test.
        _exit(127);
    }
    setpgid(pid, pid); // as the child does, so the group exists whichever runs first
    // The parent gives up the child's ends: a write end kept here would prevent end of file on the
    // output pipes.
    close(in[0]);
    close(err[1]);
    if (out[1] >= 0) {
        close(out[1]);
    }

    Outcome outcome;
    std::string_view pending = launch.input;
    int to_child = in[1];
    if (pending.empty()) {
        close(to_child);
        to_child = -1;
    } else {
        // A blocking write of a large input could deadlock with a child that is itself blocked on
        // a full output pipe.
        fcntl(to_child, F_SETFL, O_NONBLOCK);
    }
    int from_out = out[0], from_err = err[0];
    for (int fd : {from_out, from_err}) {
        if (fd >= 0) {
            fcntl(fd, F_SETFL, O_NONBLOCK);
        }
    }
    // The end of the program, not of its pipes, ends the run: a process it started
    // (an emulator's server) may hold them open for seconds after it.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // The descriptor turns readable when the child ends, so poll can wait for it beside the pipes.
    // The pid cannot be reused before waitpid below reaps it.
    check(ended >= 0, "pidfd_open");
    // Reads what the pipe holds; false when nothing more is there for now.
    auto drain = [](int &fd, std::string &into) {
        if (fd < 0) {
            return false;
        }
        char buffer[65536];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        // An interrupted read is worth repeating; an empty pipe stays open for a later pass. End
        // of file falls through and sets fd to -1, which poll ignores.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            return errno == EINTR;
        }
        close(fd);
        fd = -1;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + launch.limit;

    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Also keeps a negative timeout from poll, which would wait forever. Less than a
        // millisecond left truncates to 0 and counts as expired.
        if (left.count() <= 0) {
            outcome.timed_out = true;
            // The negative pid addresses the whole group, including a launcher's children.
            kill(-pid, SIGKILL);
            break;
        }
        pollfd fds[4] = {{to_child, POLLOUT, 0},
                         {from_out, POLLIN, 0},
                         {from_err, POLLIN, 0},
                         {ended, POLLIN, 0}};
        const int ready = poll(fds, 4, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        check(ready >= 0, "poll");
        // Any event counts, since poll reports hang-ups and errors unasked.
        if (to_child >= 0 && fds[0].revents != 0) {
            const ssize_t n = write(to_child, pending.data(), pending.size());
            if (n > 0) {
                // A write may take only part of the input; the rest waits for the next pass.
                pending.remove_prefix(static_cast<std::size_t>(n));
            }
            if (pending.empty() || (n < 0 && errno != EAGAIN)) {
                close(to_child); // done, or the child closed its input
                to_child = -1;
            }
        }
        if (fds[1].revents != 0) {
            drain(from_out, outcome.output);
        }
        if (fds[2].revents != 0) {
            drain(from_err, outcome.error);
        }
        if (fds[3].revents != 0) {
            // Everything it wrote is in the pipes by now.
            while (drain(from_out, outcome.output)) {
            }
            while (drain(from_err, outcome.error)) {
            }
            break;
        }
    }
    close(ended);
    for (int fd : {to_child, from_out, from_err}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wait_status)) {
        outcome.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        outcome.signal = WTERMSIG(wait_status);
    }
    return outcome;
}

bool launched_by_wine() {
    const std::vector<std::string> command = program_command("");
    // The program path is one word, so a second means there is a launcher.
    if (command.size() < 2) {
        return false;
    }
    const std::string &launcher = command.front();
    // "/usr/bin/wine64" gives "wine64"; with no slash, npos + 1 wraps to 0 and the whole word is
    // kept.
    return launcher.substr(launcher.find_last_of('/') + 1).starts_with("wine");
}

} // namespace

bool failed_launch(const Outcome &outcome) {
    // Worked out at the first call and kept, so later changes to the environment have no effect.
    static const bool wine = launched_by_wine();
    return wine && outcome.status == 1 && outcome.output.empty() && outcome.error.empty();
}

Outcome run(const Launch &launch) {
    const Outcome outcome = run_once(launch);
    if (outcome.timed_out) {
        std::cout << "note: " << launch.program << " did not end within " << launch.limit.count()
                  << " ms; running it once more" << std::endl;
    } else if (launch.output_fd < 0 && failed_launch(outcome)) {
        std::cout << "note: " << launch.program
                  << " ended with status 1 having written nothing: wine failed to start it; "
                     "running it once more"
                  << std::endl;
    } else {
        return outcome;
    }
    // The second result stands, even if it fails the same way.
    return run_once(launch);
}

} // namespace testing_support
