/*
 * Runs a command as a child with nothing to read and its two outputs in files, polls for its end
 * without blocking, and kills what is left. The constructor forks, and the child becomes leader of
 * a new process group, so that its process id also names the group and each kill goes to the
 * negated id. end() and the destructor act only while a child is recorded and not yet reaped.
 */
#include "jobs.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace checker::jobs {

Job::Job(const std::vector<std::string> &command, const std::string &output_file,
         const std::string &error_file) {
    // Built before the fork, so that the child has nothing to allocate; the pointers borrow from
    // `command`, which must stay unchanged until the exec.
    std::vector<char *> arguments;
    for (const std::string &word : command) {
        arguments.push_back(const_cast<char *>(word.c_str()));
    }
    arguments.push_back(nullptr);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int error = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int report[2] = {-1, -1};
    const pid_t parent = getpid();
    if (input < 0 || output < 0 || error < 0 || pipe2(report, O_CLOEXEC) != 0) {
        start_error_ = std::strerror(errno);
    } else if (const pid_t child = fork(); child < 0) {
        start_error_ = std::strerror(errno);
    } else if (child == 0) {
        // A group of its own, ended as one; ended too when the checker that started it
        // ends, however that happens.
        setpgid(0, 0);
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the checker ended between the fork and the prctl, its death would send no signal any
        // more; the changed parent id tells of it.
        if (getppid() != parent) {
            _exit(127);
        }
#endif
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            std::signal(signal, SIG_DFL);
        }
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(error, STDERR_FILENO);
        execvp(arguments[0], arguments.data());
        const int failure = errno;
        [[maybe_unused]] const ssize_t written = write(report[1], &failure, sizeof failure);
        _exit(127);
    } else {
        process_ = child;
        // With this copy left open, the read below would never meet the pipe's end. A successful
        // exec closes the child's copy and the read gives 0; a failed one sends its errno. Either
        // way setpgid has run by then, so end() finds the group.
        close(report[1]);
        report[1] = -1;
        int failure = 0;
        if (read(report[0], &failure, sizeof failure) == sizeof failure) {
            start_error_ = failure == ENOENT ? "comando nao encontrado" : std::strerror(failure);
            waitpid(child, nullptr, 0);
            reaped_ = true;
        }
    }
    for (const int fd : {input, output, error, report[0], report[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

Job::Job(Job &&other) noexcept
    : start_error_(std::move(other.start_error_)), process_(other.process_), group_(other.group_),
      reaped_(other.reaped_) {
    // Without this both objects would kill and reap the same child.
    other.process_ = -1;
}

Job::~Job() {
    if (process_ > 0 && !reaped_) {
        end(true);
        waitpid(static_cast<pid_t>(process_), nullptr, 0);
    }
}

// The status comes out once: a later call, or one on a job that never started, gives true with -1.
bool Job::ended(int *status) {
    if (process_ <= 0 || reaped_) {
        *status = -1;
        return true;
    }
    int wait_status = 0;
    if (waitpid(static_cast<pid_t>(process_), &wait_status, WNOHANG) != process_) {
        return false;
    }
    reaped_ = true;
    // What it started in its group goes with it.
    kill(-static_cast<pid_t>(process_), SIGKILL);
    *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return true;
}

void Job::end(bool now) {
    if (process_ > 0 && !reaped_) {
        kill(-static_cast<pid_t>(process_), now ? SIGKILL : SIGTERM);
    }
}

bool error_terminal() { return isatty(STDERR_FILENO) == 1; }

bool runs_by_itself(const std::string &file) {
    struct stat status {};
    return stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

const char *python() { return "python3"; }
const char *c_compiler() { return "cc"; }
const char *cpp_compiler() { return "c++"; }
std::string executable_name(const std::string &stem) { return stem; }

} // namespace checker::jobs
