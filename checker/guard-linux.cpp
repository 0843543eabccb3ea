#include "guard.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace checker::process::guard {

namespace {

// The signals that would end or stop the checker: a person's still do, after the
// versions are ended; a version's are refused.
constexpr int guarded[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGTSTP, SIGTTIN, SIGTTOU};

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

} // namespace

sigset_t guarded_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : guarded) {
        sigaddset(&set, signal);
    }
    return set;
}

void ignore_guarded() {
    for (const int signal : guarded) {
        std::signal(signal, SIG_IGN);
    }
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

void nap_ms(long ms) {
    timespec time{0, ms * 1000000};
    nanosleep(&time, nullptr);
}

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

namespace {

// Removes what a folder holds, one pass after another (entries removed while a pass reads
// may be skipped); a folder within it that its user closed is opened again. Only so deep:
// the rest is left to the checker's own removal.
void remove_below(int folder, int depth) {
    for (bool removed = true; removed && depth < 32;) {
        removed = false;
        lseek(folder, 0, SEEK_SET);
        alignas(8) char buffer[4096];
        for (long got; (got = syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0;) {
            for (long at = 0; at < got;) {
                const auto *entry = reinterpret_cast<const Dirent64 *>(buffer + at);
                at += entry->length;
                const char *name = entry->name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
                    continue;
                }
                if (entry->type == DT_DIR) {
                    fchmodat(folder, name, S_IRWXU, 0); // a folder, never a link to elsewhere
                    const int below = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
                    if (below >= 0) {
                        remove_below(below, depth + 1);
                        close(below);
                    }
                }
                removed |= unlinkat(folder, name, entry->type == DT_DIR ? AT_REMOVEDIR : 0) == 0;
            }
        }
    }
}

} // namespace

void remove_folder(const char *path) {
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        remove_below(folder, 0);
        close(folder);
    }
    rmdir(path);
}

namespace {

// The cases under way, for the signal handler: lock-free, as it may come at any time.

struct Slot {
    std::atomic<pid_t> child{0};
    std::atomic<int> link{-1};
};
Slot slots[256];

} // namespace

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

int take_link(int slot) { return slot >= 0 ? slots[slot].link.exchange(-1) : -1; }

void release(int slot, bool finished) {
    if (slot >= 0) {
        slots[slot].link = -1;
        slots[slot].child = finished ? 0 : -1;
    }
}

namespace {

bool taken_by(pid_t pid) {
    return std::any_of(std::begin(slots), std::end(slots),
                       [pid](const Slot &slot) { return slot.child == pid; });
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

// The checker's own setting, made once.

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

// From the checker's start, before any case: a signal then still finds it guarded.
const bool guarded_from_start = (guard_checker(), true);

std::mutex forking_mutex;

} // namespace

std::mutex &forking() { return forking_mutex; }

void end_orphans() {
    const std::lock_guard<std::mutex> lock(forking_mutex);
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

} // namespace checker::process::guard
