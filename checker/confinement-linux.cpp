#include "confinement.hpp"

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
#include <mutex>
#include <poll.h>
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

// What a confined version may take: each file it writes and the private /tmp under
// bubblewrap, its data, and processes beyond those its user already runs.
constexpr rlim_t file_bound = rlim_t{16} * 1024 * 1024;
constexpr rlim_t data_bound = rlim_t{1024} * 1024 * 1024;
constexpr rlim_t spare_processes = 256;

// The signals that would end or stop the checker: a person's still do, after the
// versions are ended; a version's are refused.
constexpr int guarded[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGTSTP, SIGTTIN, SIGTTOU};

// ---- What runs after fork, or in a signal handler, calls only what is safe there: the
// checker may have threads, and a keeper never runs anything else.

void nap_ms(long ms) {
    timespec time{0, ms * 1000000};
    nanosleep(&time, nullptr);
}

// "/proc/PID/stat" written into path.
void stat_path(char (&path)[32], pid_t pid) {
    char digits[16];
    int count = 0;
    for (auto value = static_cast<unsigned>(pid); count == 0 || value != 0; value /= 10) {
        digits[count++] = static_cast<char>('0' + value % 10);
    }
    std::memcpy(path, "/proc/", 6);
    int at = 6;
    while (count > 0) {
        path[at++] = digits[--count];
    }
    std::memcpy(path + at, "/stat", 6);
}

// The parent of a process, or -1 once it is gone. Its name, between parentheses, may
// hold anything: the fields after the last parenthesis are the state and the parent.
pid_t parent_of(pid_t pid) {
    char path[32];
    stat_path(path, pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char text[512];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) {
        return -1;
    }
    text[got] = '\0';
    const char *at = std::strrchr(text, ')');
    if (at == nullptr || at[1] != ' ' || at[2] == '\0' || at[3] != ' ') {
        return -1;
    }
    pid_t parent = 0;
    for (at += 4; *at >= '0' && *at <= '9'; ++at) {
        parent = parent * 10 + (*at - '0');
    }
    return parent;
}

// Whether the process is this one's descendant, as seen now.
bool descends_from_me(pid_t pid) {
    const pid_t self = getpid();
    for (int depth = 0; depth < 256 && pid > 1; ++depth) {
        pid = parent_of(pid);
        if (pid == self) {
            return true;
        }
    }
    return false;
}

struct Dirent64 {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Calls act(pid) for each process whose parent is this one, read from /proc itself
// without the C library's allocating directory calls.
template <typename Act> void for_each_child(Act act) {
    const pid_t self = getpid();
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) {
        return;
    }
    alignas(8) char buffer[16384];
    for (long got; (got = syscall(SYS_getdents64, proc, buffer, sizeof buffer)) > 0;) {
        for (long at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const Dirent64 *>(buffer + at);
            at += entry->length;
            pid_t pid = 0;
            const char *digit = entry->name;
            for (; *digit >= '0' && *digit <= '9'; ++digit) {
                pid = pid * 10 + (*digit - '0');
            }
            if (*digit == '\0' && pid > 0 && parent_of(pid) == self) {
                act(pid);
            }
        }
    }
    close(proc);
}

// The keeper's end of a case: every process left under it is the version's, and each
// one ended hands its children to the keeper, until there are none.
void end_every_descendant(pid_t command) {
    kill(-command, SIGKILL);
    kill(command, SIGKILL);
    for (int round = 0; round < 10000; ++round) {
        int reaped;
        while ((reaped = waitpid(-1, nullptr, WNOHANG)) > 0) {
        }
        if (reaped < 0 && errno == ECHILD) {
            return;
        }
        for_each_child([](pid_t pid) { kill(pid, SIGKILL); });
        nap_ms(1);
    }
}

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

void default_signals() {
    for (const int signal : guarded) {
        std::signal(signal, SIG_DFL);
    }
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGCHLD, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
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
};

void apply(const Limits &limits) {
    const rlimit cpu{limits.cpu_seconds, limits.cpu_seconds + 1};
    const rlimit file{file_bound, file_bound};
    const rlimit data{data_bound, data_bound};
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
    default_signals();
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

// The keeper of a case: the checker's own reaper of the version's orphans. It ends the
// case once the version ends (having said how), once the checker closes the link or
// ends, or at a time limit of its own should the checker be frozen.
[[noreturn]] void keep(Plan &plan, int link, std::chrono::milliseconds limit) {
    const pid_t checker = getppid();
    for (const int signal : guarded) {
        std::signal(signal, SIG_IGN);
    }
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction on_child {};
    on_child.sa_handler = wake;
    sigaction(SIGCHLD, &on_child, nullptr);
    sigset_t child_only;
    sigemptyset(&child_only);
    sigaddset(&child_only, SIGCHLD);
    sigprocmask(SIG_SETMASK, &child_only, nullptr);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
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
        end_every_descendant(command);
    }
    _exit(0);
}

// ---- The cases under way, for the signal handler: lock-free, as it may come at any time.

struct Slot {
    std::atomic<pid_t> child{0};
    std::atomic<int> link{-1};
};
Slot slots[256];

int take_slot(pid_t child, int link) {
    for (int at = 0; at < static_cast<int>(std::size(slots)); ++at) {
        pid_t free = 0;
        if (slots[at].child.compare_exchange_strong(free, child)) {
            slots[at].link = link;
            return at;
        }
    }
    return -1; // more cases than slots: each still ends with the checker, by itself
}

bool taken_by(pid_t pid) {
    return std::any_of(std::begin(slots), std::end(slots),
                       [pid](const Slot &slot) { return slot.child == pid; });
}

// Once reaped, a child's number may be another's: its slot holds nothing to end, and is
// free again once the case is finished.
void forget(Case &started, bool finished) {
    started.reaped = true;
    if (started.slot >= 0) {
        slots[started.slot].link = -1;
        slots[started.slot].child = finished ? 0 : -1;
    }
}

// Ends every case under way and waits, a little, for their ends.
void end_every_case() {
    for (Slot &slot : slots) {
        const pid_t child = slot.child;
        if (child <= 0) {
            continue;
        }
        const int link = slot.link.exchange(-1);
        if (link >= 0) {
            close(link); // the keeper ends its case, then itself
        } else {
            kill(-child, SIGKILL);
        }
    }
    for (Slot &slot : slots) {
        const pid_t child = slot.child;
        for (int waited = 0; child > 0 && waited < 400; ++waited) {
            kill(child, SIGCONT);
            const pid_t got = waitpid(child, nullptr, WNOHANG);
            if (got == child || (got < 0 && errno == ECHILD)) {
                break;
            }
            nap_ms(5);
        }
    }
}

std::atomic<bool> said_stopped{false};

void say(const char *text) {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
}

extern "C" void on_guarded_signal(int signal, siginfo_t *info, void *) {
    const int saved_errno = errno;
    // Sent by kill from one of the processes it runs: refused. From a terminal, the
    // kernel or anyone else: obeyed, as the signal's own action after the cases end.
    const bool sent = info != nullptr && info->si_code <= 0 && info->si_pid > 0;
    if (sent && info->si_pid != getpid() && descends_from_me(info->si_pid)) {
        errno = saved_errno;
        return;
    }
    if (signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU) {
        raise(SIGSTOP); // stopped as by default; the cases keep their time limits
        errno = saved_errno;
        return;
    }
    end_every_case();
    if (!said_stopped.exchange(true)) {
        const char *name = sigabbrev_np(signal);
        say("check: parado pelo sinal SIG");
        say(name != nullptr ? name : "?");
        say("; as versoes em curso foram terminadas\n");
    }
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

// ---- The checker's own setting, made once.

void guard_checker() {
    std::signal(SIGPIPE, SIG_IGN); // a command that leaves its input unread is no error here
    struct sigaction action {};
    action.sa_sigaction = on_guarded_signal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : guarded) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : guarded) {
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        // Ignored when it started, as under nohup or in a shell's background: ignored.
        if (before.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
    // Orphans of what it runs come back to it rather than to the system's first process.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#if !defined(__SANITIZE_ADDRESS__)
    // Its files under /proc (the terminal among its descriptors, its program) are closed
    // to other processes of its user. LeakSanitizer's check at the end traces the
    // process, which this would refuse to a user who is not root.
    prctl(PR_SET_DUMPABLE, 0);
#endif
}

std::once_flag guarded_once;

// A keeper that has died leaves the version's processes to the checker: ended here,
// leaving alone the children that are cases under way.
std::mutex forking;

void end_orphans() {
    const std::lock_guard<std::mutex> lock(forking);
    // They come once the keeper's end has ended the version, a moment later: the search
    // goes on until it has twice found none.
    for (int round = 0, found_none = 0; round < 1000 && found_none < 2; ++round) {
        bool any = false;
        for_each_child([&any](pid_t pid) {
            if (!taken_by(pid)) {
                any = true;
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        });
        found_none = any ? 0 : found_none + 1;
        if (!any) {
            nap_ms(20);
        }
    }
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

// ---- Bubblewrap, when it is there and may confine here.

std::string own_folder() {
    std::error_code error;
    const auto program = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

// A folder the system's commands come from is never hidden.
bool on_path(const std::string &folder) {
    const char *path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "";
    std::error_code error;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string entry = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (!entry.empty() && std::filesystem::equivalent(entry, folder, error)) {
            return true;
        }
    }
    return false;
}

bool under(const std::string &path, const std::string &folder) {
    return !folder.empty() && path.size() > folder.size() && path.starts_with(folder) &&
           path[folder.size()] == '/';
}

// The bubblewrap command that runs the command: its own namespaces (a PID namespace
// that ends with it, no network), a new session, the file system read-only but for a
// private /tmp where it starts, a new /dev and /proc, no /run (where the machine's
// services listen), and the project's programs out of sight. What the command names
// stays reachable, read-only: the folder of a file, or the file if its folder is hidden.
std::vector<std::string> sandboxed(const std::string &bwrap,
                                   const std::vector<std::string> &command) {
    static const std::string hidden_programs = [] {
        const std::string folder = own_folder();
        return folder.empty() || folder == "/" || on_path(folder) ? std::string() : folder;
    }();
    std::vector<std::string> words = {bwrap,
                                      "--unshare-all",
                                      "--die-with-parent",
                                      "--new-session",
                                      "--ro-bind",
                                      "/",
                                      "/",
                                      "--dev",
                                      "/dev",
                                      "--proc",
                                      "/proc",
                                      "--size",
                                      std::to_string(file_bound),
                                      "--tmpfs",
                                      "/tmp",
                                      "--size",
                                      "65536",
                                      "--tmpfs",
                                      "/run"};
    if (!hidden_programs.empty()) {
        words.insert(words.end(), {"--tmpfs", hidden_programs});
    }
    std::error_code error;
    for (const std::string &word : command) {
        if (word.empty() || word.front() != '/' || !std::filesystem::exists(word, error)) {
            continue;
        }
        std::string reached = word;
        const std::string folder = std::filesystem::path(word).parent_path().string();
        if (!std::filesystem::is_directory(word, error) && folder != "/tmp" && folder != "/run" &&
            folder != hidden_programs) {
            reached = folder;
        }
        if (under(reached, "/tmp") || under(reached, "/run") || under(reached, hidden_programs)) {
            words.insert(words.end(), {"--ro-bind", reached, reached});
        }
    }
    words.insert(words.end(), {"--chdir", "/tmp", "--setenv", "TMPDIR", "/tmp", "--"});
    words.insert(words.end(), command.begin(), command.end());
    return words;
}

struct Way {
    std::string bwrap; // empty: the keeper
};

// Whether bubblewrap confines here: it is tried once, as it would run a version. The
// checker says once, on its standard error, when the keeper must do instead.
const Way &way() {
    static const Way chosen = [] {
        const char *asked = std::getenv("CHECK_BWRAP");
        const std::string name = asked != nullptr ? asked : "bwrap";
        std::string why;
        Way way;
        int error = 0;
        const std::string bwrap = name.empty() ? std::string() : find_program(name, error);
        if (name.empty()) {
            why = "CHECK_BWRAP vazio";
        } else if (bwrap.empty()) {
            why = "bubblewrap (" + name + ") nao encontrado";
        } else {
            std::vector<std::string> probe = sandboxed(bwrap, {find_program("true", error)});
            int pipe_ends[2];
            if (pipe2(pipe_ends, O_CLOEXEC) == 0) {
                const pid_t tried = fork();
                if (tried == 0) {
                    dup2(pipe_ends[1], STDERR_FILENO);
                    const int null = open("/dev/null", O_RDWR);
                    dup2(null, STDIN_FILENO);
                    dup2(null, STDOUT_FILENO);
                    std::vector<char *> arguments;
                    for (std::string &word : probe) {
                        arguments.push_back(word.data());
                    }
                    arguments.push_back(nullptr);
                    execv(arguments[0], arguments.data());
                    _exit(127);
                }
                close(pipe_ends[1]);
                std::string said;
                char buffer[512];
                for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
                    said.append(buffer, static_cast<std::size_t>(std::min<ssize_t>(got, 512)));
                }
                close(pipe_ends[0]);
                int status = 0;
                if (tried > 0 && waitpid(tried, &status, 0) == tried && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0) {
                    way.bwrap = bwrap;
                    return way;
                }
                said = said.substr(0, said.find('\n'));
                why = "o bubblewrap nao pode isolar aqui" + (said.empty() ? "" : " (" + said + ")");
            }
        }
        std::fprintf(stderr,
                     "check: %s; as versoes rodam menos isoladas, sem namespaces nem sistema de "
                     "arquivos so de leitura (docs/checker.md)\n",
                     why.c_str());
        return way;
    }();
    return chosen;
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
    std::call_once(guarded_once, guard_checker);
    const bool confined = author == Author::learner;
    const Way &chosen = confined ? way() : Way{};
    Case started;
    std::vector<std::string> words =
        confined && !chosen.bwrap.empty() ? sandboxed(chosen.bwrap, command) : command;
    if (confined && chosen.bwrap.empty()) {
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
    }
    int link[2] = {-1, -1};
    started.kept = confined && chosen.bwrap.empty();
    if (started.kept && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0) {
        started.kept = false;
    }

    // Signals that would end the checker wait until the case is on record, so that it is
    // ended with the rest whenever they come.
    sigset_t all_guarded, before;
    sigemptyset(&all_guarded);
    for (const int signal : guarded) {
        sigaddset(&all_guarded, signal);
    }
    {
        const std::lock_guard<std::mutex> lock(forking);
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
            started.slot = take_slot(started.child, started.kept ? link[0] : -1);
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
    started.sandboxed = confined && !chosen.bwrap.empty();
    if (started.kept) {
        started.link = link[0];
        fcntl(started.link, F_SETFL, O_NONBLOCK);
    }
    started.exited = static_cast<int>(syscall(SYS_pidfd_open, started.child, 0));
    return started;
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
        // A keeper stopped by the version is woken to do its work.
        siginfo_t info{};
        if (!end.known &&
            waitid(P_PID, static_cast<id_t>(started.child), &info, WSTOPPED | WNOHANG) == 0 &&
            info.si_pid == started.child) {
            kill(started.child, SIGCONT);
        }
        return end;
    }
    int status = 0;
    if (!started.reaped && waitpid(started.child, &status, WNOHANG) == started.child) {
        forget(started, false);
        end = {true, status};
    }
    return end;
}

End finish(Case &started, End end) {
    if (started.kept) {
        // The keeper ends the case when the link closes, then ends itself.
        const int link = started.slot >= 0 ? slots[started.slot].link.exchange(-1) : started.link;
        if (link >= 0) {
            close(link); // else closed by a signal's handler
        }
        bool ended = false;
        for (int waited = 0; waited < 60 && !ended; ++waited) {
            kill(started.child, SIGCONT); // should the version have stopped it
            pollfd exited{started.exited, POLLIN, 0};
            if (started.exited < 0 || poll(&exited, 1, 50) != 0) {
                ended = waitpid(started.child, nullptr, WNOHANG) == started.child;
            }
        }
        if (!ended) {
            kill(started.child, SIGKILL);
            waitpid(started.child, nullptr, 0);
        }
        if (!ended || (end.known && end.wait_status == SIGKILL)) {
            end_orphans(); // the keeper was ended before its work was done
        }
    } else if (!started.reaped) {
        kill(-started.child, SIGKILL);
        int status = 0;
        waitpid(started.child, &status, 0);
    }
    forget(started, true);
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
