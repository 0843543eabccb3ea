#include "confinement.hpp"

#include "guard.hpp"
#include "sandbox.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace checker::process::confinement {

namespace {

// What a confined version may take besides its files: its data, and processes beyond
// those its user already runs.
constexpr rlim_t data_bound = rlim_t{1024} * 1024 * 1024;
constexpr rlim_t spare_processes = 256;

void close_all_but(int (&keep)[5]) {
    std::sort(std::begin(keep), std::end(keep));
    unsigned from = 3;
    for (const int fd : keep) {
        if (fd >= static_cast<int>(from)) {
            if (fd > static_cast<int>(from)) {
                close_range(from, static_cast<unsigned>(fd) - 1, 0);
            }
            from = static_cast<unsigned>(fd) + 1;
        }
    }
    close_range(from, ~0U, 0);
}

// Ended with the thread that started it, even if it had no time to say so.
void die_with_parent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(127);
    }
}

struct Limits {
    rlim_t cpu_seconds = RLIM_INFINITY;
    rlim_t processes = RLIM_INFINITY;
    rlim_t data = data_bound;
};

void apply(const Limits &limits) {
    const rlimit cpu{limits.cpu_seconds, limits.cpu_seconds + 1};
    const rlimit file{sandbox::file_bound, sandbox::file_bound};
    const rlimit data{limits.data, limits.data};
    const rlimit processes{limits.processes, limits.processes};
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_FSIZE, &file);
    setrlimit(RLIMIT_DATA, &data);
    setrlimit(RLIMIT_NPROC, &processes);
    setrlimit(RLIMIT_CORE, &no_core);
}

// Everything the child needs, made before fork.
struct Plan {
    const char *program = nullptr;
    std::vector<char *> arguments;
    std::vector<char *> environment;
    Streams streams;
    Limits limits;
    bool confined = false;
    const char *folder = nullptr; // where the command starts, if not here
};

[[noreturn]] void run_command(Plan &plan, pid_t parent) {
    guard::default_signals();
    setsid();
    die_with_parent(parent);
    if (plan.confined) {
        apply(plan.limits);
    }
    if (plan.folder != nullptr && chdir(plan.folder) != 0) {
        _exit(127);
    }
    dup2(plan.streams.in, STDIN_FILENO);
    dup2(plan.streams.out, STDOUT_FILENO);
    dup2(plan.streams.err, STDERR_FILENO);
    execve(plan.program, plan.arguments.data(), plan.environment.data());
    int error = errno;
    if (error == ENOEXEC) {
        // A script without its interpreter's line is the shell's, as a shell would run it.
        char shell[] = "/bin/sh";
        plan.arguments.front() = const_cast<char *>(plan.program);
        plan.arguments.insert(plan.arguments.begin(), shell); // room reserved: no allocation
        execve(shell, plan.arguments.data(), plan.environment.data());
        error = ENOEXEC;
    }
    [[maybe_unused]] const ssize_t written = write(plan.streams.report, &error, sizeof error);
    _exit(127);
}

extern "C" void wake(int) {}

// The keeper of a case: the checker's own reaper of all that the command starts (the
// version, or bubblewrap with it), orphans included; what bubblewrap leaves when it is
// ended before its namespace is set comes here too. It ends the case once the command
// ends (having said how), once the checker closes the link or ends, or at a time limit
// of its own should the checker be frozen.
[[noreturn]] void keep(Plan &plan, int link, std::chrono::milliseconds limit) {
    const pid_t checker = getppid();
    guard::ignore_guarded();
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction on_child {};
    on_child.sa_handler = wake;
    sigaction(SIGCHLD, &on_child, nullptr);
    sigset_t child_only;
    sigemptyset(&child_only);
    sigaddset(&child_only, SIGCHLD);
    sigprocmask(SIG_SETMASK, &child_only, nullptr);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    prctl(PR_SET_DUMPABLE, 0); // its files under /proc closed to the version, as the checker's
    // Nothing of the checker's is reachable through the keeper: not its terminal, not
    // the other cases' pipes.
    const int null = open("/dev/null", O_RDWR);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        dup2(null, fd);
    }
    int keep_open[5] = {link, plan.streams.in, plan.streams.out, plan.streams.err,
                        plan.streams.report};
    close_all_but(keep_open);
    const pid_t keeper = getpid();
    const pid_t command = fork();
    if (command == 0) {
        run_command(plan, keeper);
    }
    for (const int fd :
         {plan.streams.in, plan.streams.out, plan.streams.err, plan.streams.report}) {
        close(fd);
    }
    int status = 0;
    bool known = false;
    if (command > 0) {
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += static_cast<time_t>(limit.count() / 1000 + 2);
        sigset_t none;
        sigemptyset(&none);
        for (;;) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(command), &info, WEXITED | WNOHANG | WNOWAIT) ==
                    0 &&
                info.si_pid == command) {
                status = info.si_code == CLD_EXITED   ? (info.si_status & 0xff) << 8
                         : info.si_code == CLD_DUMPED ? info.si_status | 0x80
                                                      : info.si_status;
                known = true;
                break;
            }
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec > until.tv_sec || getppid() != checker) {
                break;
            }
            pollfd watched{link, POLLIN, 0};
            const timespec tick{0, 200 * 1000000};
            if (ppoll(&watched, 1, &tick, &none) > 0) {
                break; // the checker closed the link, or ended
            }
        }
    }
    if (known) {
        [[maybe_unused]] const ssize_t sent = write(link, &status, sizeof status);
    }
    if (command > 0) {
        guard::end_every_descendant(command);
    }
    if (plan.folder != nullptr) {
        guard::remove_folder(plan.folder); // also when the checker has ended
    }
    _exit(0);
}

// How many processes the user runs now, read at most once a second: a version may
// start that many more, plus a spare.
rlim_t user_processes() {
    static std::mutex guard;
    static std::chrono::steady_clock::time_point counted;
    static rlim_t count = 0;
    const std::lock_guard<std::mutex> lock(guard);
    const auto now = std::chrono::steady_clock::now();
    if (count != 0 && now - counted < std::chrono::seconds(1)) {
        return count;
    }
    count = 0;
    const uid_t user = getuid();
    if (DIR *proc = opendir("/proc")) {
        while (const dirent *entry = readdir(proc)) {
            struct stat about {};
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9' &&
                fstatat(dirfd(proc), entry->d_name, &about, 0) == 0 && about.st_uid == user) {
                ++count;
            }
        }
        closedir(proc);
    }
    counted = now;
    return count;
}

std::string fresh_folder() {
    const char *base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/check-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// Removes what a version left, also below folders it closed to its own user.
void remove_folder(const std::filesystem::path &folder) {
    std::error_code error;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_directory(error) && !entry->is_symlink(error)) {
            remove_folder(entry->path());
        }
    }
    std::filesystem::remove_all(folder, error);
}

// Whether one of the command's files is a program built with a sanitizer, which reserves
// terabytes of shadow memory that it never uses: no bound on data lets it start.
bool sanitized(const std::vector<std::string> &command) {
    static constexpr std::string_view marks[] = {"__asan_init", "__tsan_init", "__msan_init",
                                                 "__hwasan_init"};
    for (const std::string &word : command) {
        std::error_code error;
        if (word.empty() || word.front() != '/' || !std::filesystem::is_regular_file(word, error)) {
            continue;
        }
        std::ifstream file(word, std::ios::binary);
        std::string start(4, '\0');
        if (!file.read(start.data(), 4) || start != "\x7f"
                                                    "ELF") {
            continue;
        }
        // Read in pieces that overlap by a mark's length, so that none is cut in two.
        std::string piece(1 << 20, '\0');
        std::size_t kept = 0;
        while (file.read(piece.data() + kept, static_cast<std::streamsize>(piece.size() - kept)) ||
               file.gcount() > 0) {
            const std::string_view text(piece.data(),
                                        kept + static_cast<std::size_t>(file.gcount()));
            for (const std::string_view mark : marks) {
                if (text.find(mark) != std::string_view::npos) {
                    return true;
                }
            }
            kept = std::min<std::size_t>(16, text.size());
            std::copy(text.end() - static_cast<std::ptrdiff_t>(kept), text.end(), piece.begin());
        }
    }
    return false;
}

std::vector<char *> pointers(std::vector<std::string> &words, std::size_t room) {
    std::vector<char *> pointers;
    pointers.reserve(words.size() + room + 1);
    for (std::string &word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::string find_program(const std::string &name, int &error) {
    error = ENOENT;
    const auto usable = [&error](const std::string &file) {
        struct stat about {};
        if (stat(file.c_str(), &about) != 0) {
            return false;
        }
        if (!S_ISREG(about.st_mode) || access(file.c_str(), X_OK) != 0) {
            error = EACCES;
            return false;
        }
        return true;
    };
    if (name.find('/') != std::string::npos) {
        return usable(name) ? name : std::string();
    }
    const char *path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "/bin:/usr/bin";
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        const std::string file = (folder.empty() ? "." : folder) + "/" + name;
        if (usable(file)) {
            return file;
        }
        if (colon == std::string::npos) {
            return {};
        }
        rest = rest.substr(colon + 1);
    }
}

Case start(const std::vector<std::string> &command, const Streams &streams,
           std::chrono::milliseconds limit, Author author) {
    const bool confined = author == Author::learner;
    const std::string &bwrap = confined ? sandbox::bubblewrap() : std::string();
    Case started;
    std::vector<std::string> words =
        confined && !bwrap.empty() ? sandbox::sandboxed(bwrap, command) : command;
    if (confined && bwrap.empty()) {
        started.folder = fresh_folder();
    }
    std::vector<std::string> environment;
    for (char **variable = environ; *variable != nullptr; ++variable) {
        if (started.folder.empty() || std::strncmp(*variable, "TMPDIR=", 7) != 0) {
            environment.emplace_back(*variable);
        }
    }
    if (!started.folder.empty()) {
        environment.push_back("TMPDIR=" + started.folder);
    }
    // Java looks for classes where it starts: in the folder the checker was started in,
    // as for a person running `java Soma` there.
    std::error_code no_folder;
    if (confined && std::getenv("CLASSPATH") == nullptr) {
        environment.push_back("CLASSPATH=" + std::filesystem::current_path(no_folder).string());
    }
    Plan plan;
    plan.program = words.front().c_str();
    plan.arguments = pointers(words, 1);
    plan.environment = pointers(environment, 0);
    plan.streams = streams;
    plan.confined = confined;
    plan.folder = started.folder.empty() ? nullptr : started.folder.c_str();
    if (confined) {
        plan.limits.cpu_seconds = static_cast<rlim_t>(std::ceil(limit.count() / 1000.0)) + 1;
        plan.limits.processes = user_processes() + spare_processes;
        plan.limits.data = sanitized(command) ? RLIM_INFINITY : data_bound;
    }
    int link[2] = {-1, -1};
    started.kept = confined;
    if (started.kept && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0) {
        started.kept = false;
    }

    // Signals that would end the checker wait until the case is on record, so that it is
    // ended with the rest whenever they come.
    const sigset_t all_guarded = guard::guarded_signals();
    sigset_t before;
    {
        const std::lock_guard<std::mutex> lock(guard::forking());
        pthread_sigmask(SIG_BLOCK, &all_guarded, &before);
        const pid_t parent = getpid();
        started.child = fork();
        if (started.child == 0) {
            if (started.kept) {
                close(link[0]);
                keep(plan, link[1], limit);
            }
            run_command(plan, parent);
        }
        if (started.child > 0) {
            started.slot = guard::take_slot(started.child, started.kept ? link[0] : -1);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    if (link[1] >= 0) {
        close(link[1]);
    }
    if (started.child < 0) {
        if (link[0] >= 0) {
            close(link[0]);
        }
        started.reaped = true;
        return started;
    }
    started.sandboxed = confined && !bwrap.empty();
    if (started.kept) {
        started.link = link[0];
        fcntl(started.link, F_SETFL, O_NONBLOCK);
    }
    started.exited = static_cast<int>(syscall(SYS_pidfd_open, started.child, 0));
    return started;
}

void wake(const Case &started) {
    siginfo_t info{};
    if (started.kept &&
        waitid(P_PID, static_cast<id_t>(started.child), &info, WSTOPPED | WNOHANG) == 0 &&
        info.si_pid == started.child) {
        kill(started.child, SIGCONT);
    }
}

End poll_end(Case &started) {
    End end;
    if (started.kept) {
        int status = 0;
        const ssize_t got = read(started.link, &status, sizeof status);
        if (got == sizeof status) {
            end = {true, status};
        } else if (got == 0) {
            end = {true, SIGKILL}; // the keeper was ended, and the version with it
        }
        if (!end.known) {
            wake(started);
        }
        return end;
    }
    int status = 0;
    if (!started.reaped && waitpid(started.child, &status, WNOHANG) == started.child) {
        started.reaped = true;
        guard::release(started.slot, false);
        end = {true, status};
    }
    return end;
}

End finish(Case &started, End end) {
    if (started.kept) {
        // The keeper ends the case when the link closes, then ends itself.
        const int link = started.slot >= 0 ? guard::take_link(started.slot) : started.link;
        if (link >= 0) {
            close(link); // else closed by a signal's handler
        }
        bool ended = false;
        for (int waited = 0; waited < 60 && !ended; ++waited) {
            kill(started.child, SIGCONT); // should the version have stopped it
            pollfd exited{started.exited, POLLIN, 0};
            if (started.exited < 0) {
                guard::nap_ms(50);
            } else {
                poll(&exited, 1, 50);
            }
            ended = waitpid(started.child, nullptr, WNOHANG) == started.child;
        }
        if (!ended) {
            kill(started.child, SIGKILL);
            waitpid(started.child, nullptr, 0);
        }
        if (!ended || (end.known && end.wait_status == SIGKILL)) {
            guard::end_orphans(); // the keeper was ended before its work was done
        }
    } else if (!started.reaped) {
        kill(-started.child, SIGKILL);
        int status = 0;
        waitpid(started.child, &status, 0);
    }
    started.reaped = true;
    guard::release(started.slot, true);
    if (started.exited >= 0) {
        close(started.exited);
    }
    if (!started.folder.empty()) {
        remove_folder(started.folder);
    }
    // Under bubblewrap, a command ended by a signal ends it as a shell would say so: with
    // 128 and the signal's number.
    if (end.known && started.sandboxed && WIFEXITED(end.wait_status) &&
        WEXITSTATUS(end.wait_status) > 128 && WEXITSTATUS(end.wait_status) < 128 + NSIG) {
        end.wait_status = WEXITSTATUS(end.wait_status) - 128;
    }
    return end;
}

} // namespace checker::process::confinement
