#include "terminal.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "process.hpp"

namespace testing_support {

namespace {

// Under wine, how long a program and its console sit idle before it counts as waiting.
constexpr auto windows_settle = 300ms;

// The text a screen drawn by wine's console shows, as a terminal receiving the bytes
// directly would: without the cursor hidden and shown around each update, with
// blanks where the cursor stepped over them, one carriage return per line break (the
// console sends both, and the terminal adds its own), and no blanks at a line's end
// (the console erases the line instead). Anything else is kept, to show in a failure.
std::string drawn_text(std::string_view bytes) {
    std::string text;
    while (!bytes.empty()) {
        if (bytes.starts_with("\x1b[?25l") || bytes.starts_with("\x1b[?25h")) {
            bytes.remove_prefix(6);
        } else if (bytes.starts_with("\x1b[K")) {
            bytes.remove_prefix(3);
        } else if (bytes.starts_with("\r\r\n")) {
            text.erase(text.find_last_not_of(' ') + 1);
            text += "\r\n";
            bytes.remove_prefix(3);
        } else if (const std::size_t digits = bytes.find_first_not_of("0123456789", 2);
                   bytes.starts_with("\x1b[") && digits != std::string_view::npos && digits > 2 &&
                   bytes[digits] == 'C') {
            text.append(std::stoul(std::string(bytes.substr(2, digits - 2))), ' ');
            bytes.remove_prefix(digits + 1);
        } else {
            text += bytes.front();
            bytes.remove_prefix(1);
        }
    }
    return text;
}

// What the screen shows of text written by a program: on wine's console, no blanks
// before a line break.
std::string as_drawn(std::string_view text) {
    if (!host().windows) {
        return std::string(text);
    }
    std::string drawn;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find("\r\n", at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
        if (end == std::string_view::npos) {
            return drawn += line;
        }
        while (line.ends_with(' ')) {
            line.remove_suffix(1);
        }
        drawn += line;
        drawn += "\r\n";
        at = end + 2;
    }
}

// A process's or thread's line in /proc: its state, its process group and the
// processor time it used, user and system; state 0 for a line that cannot be read.
struct ProcessLine {
    char state = 0;
    pid_t group = 0;
    unsigned long long ticks = 0;
};

ProcessLine read_process_line(const std::filesystem::path &stat_file) {
    std::ifstream stat(stat_file);
    std::string line;
    std::getline(stat, line);
    const std::size_t name_end = line.rfind(')'); // the name may hold blanks and parentheses
    if (name_end == std::string::npos) {
        return {};
    }
    std::istringstream fields(line.substr(name_end + 1));
    ProcessLine read;
    pid_t parent = 0;
    fields >> read.state >> parent >> read.group;
    std::string skipped; // session, terminal, its group, flags and four fault counts
    for (int field = 0; field < 8; ++field) {
        fields >> skipped;
    }
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    read.ticks = user + system;
    return fields ? read : ProcessLine{};
}

// The processes of a process group: a Windows program under wine, its console and
// the helpers that wine starts with it.
std::vector<std::filesystem::path> group_members(pid_t group) {
    std::vector<std::filesystem::path> members;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            read_process_line(entry.path() / "stat").group == group) {
            members.push_back(entry.path());
        }
    }
    return members;
}

// The wine servers of the prefix the programs run in (the one of the moment, and one
// that is ending).
std::vector<std::filesystem::path> wine_servers() {
    const char *prefix = std::getenv("WINEPREFIX");
    const std::string setting = std::string("WINEPREFIX=") + (prefix != nullptr ? prefix : "");
    std::vector<std::filesystem::path> servers;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream command(entry.path() / "comm");
        std::string name;
        std::getline(command, name);
        if (!name.starts_with("wineserver")) {
            continue;
        }
        std::ifstream environment(entry.path() / "environ");
        for (std::string variable; std::getline(environment, variable, '\0');) {
            if (variable == setting) {
                servers.push_back(entry.path());
                break;
            }
        }
    }
    return servers;
}

// Whether every thread of the processes is asleep, and the processor time they used.
struct Activity {
    bool asleep = true;
    unsigned long long ticks = 0;
};

Activity activity_of(const std::vector<std::filesystem::path> &members) {
    Activity activity;
    for (const auto &member : members) {
        std::error_code error;
        for (const auto &thread : std::filesystem::directory_iterator(member / "task", error)) {
            const ProcessLine line = read_process_line(thread.path() / "stat");
            activity.asleep = activity.asleep && (line.state == 'S' || line.state == 0);
            activity.ticks += line.ticks;
        }
    }
    return activity;
}

} // namespace

const Host &host() {
    static const Host found = [] {
        const char *suffix = std::getenv("CONSOLE_PROGRAM_SUFFIX");
        if (suffix == nullptr || std::string_view(suffix) != ".exe") {
            return Host{};
        }
        // Ctrl-Z then Enter; the console echoes it as ^Z and the Enter.
        return Host{true, "\x1a\r", "^Z"};
    }();
    return found;
}

bool exited_with(std::optional<int> status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

Terminal::Terminal(std::string_view program, bool as_job)
    : Terminal(testing_support::program_command(program), as_job) {
    if (host().windows) {
        started_by_wine(program);
    }
}

Terminal::Terminal(const std::vector<std::string> &command, bool as_job) { start(command, as_job); }

void Terminal::type(std::string_view keys) {
    while (!keys.empty()) {
        const ssize_t n = write(master_, keys.data(), keys.size());
        if (n > 0) {
            keys.remove_prefix(static_cast<std::size_t>(n));
        } else if (errno != EAGAIN && errno != EINTR) {
            throw std::runtime_error("cannot type into the terminal");
        }
    }
}

testing::AssertionResult Terminal::shows(std::string_view text, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    const std::string drawn = as_drawn(text);
    for (;;) {
        const std::size_t found = screen_.find(drawn, seen_);
        if (found != std::string::npos) {
            seen_ = found + drawn.size();
            return testing::AssertionSuccess();
        }
        if (Clock::now() >= deadline || !pump(deadline)) {
            return testing::AssertionFailure()
                   << testing::PrintToString(drawn) << " not on the screen after "
                   << testing::PrintToString(screen_.substr(0, seen_)) << ", which goes on "
                   << testing::PrintToString(screen_.substr(seen_));
        }
    }
}

std::string Terminal::rest() {
    pump(Clock::now() + 100ms);
    return screen_.substr(seen_);
}

termios Terminal::modes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
}

bool Terminal::at_the_pause() {
    if (!host().windows) {
        return enters_key_mode();
    }
    const std::vector<std::filesystem::path> members = group_members(pid_);
    const std::vector<std::filesystem::path> servers = wine_servers();
    const auto deadline = Clock::now() + 10s;
    Activity last = activity_of(members);
    auto quiet_since = Clock::now();
    while (Clock::now() < deadline) {
        if (ends(10ms)) {
            return false;
        }
        const Activity now = activity_of(members);
        if (!now.asleep || now.ticks != last.ticks) {
            quiet_since = Clock::now();
            last = now;
        } else if (Clock::now() - quiet_since >= windows_settle && activity_of(servers).asleep) {
            return true;
        }
    }
    return false;
}

void Terminal::press_at_the_pause(std::string_view key) {
    static int pressed_again = 0;
    type(key);
    if (!host().windows || ends(2s)) {
        return;
    }
    if (++pressed_again > 2) {
        ADD_FAILURE() << "the pause did not end on the first key, again";
        return;
    }
    std::cout << "note: the pause did not end on " << testing::PrintToString(key)
              << "; pressing it once more" << std::endl;
    type(key);
}

bool Terminal::enters_key_mode(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!key_mode()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        pump(Clock::now() + 10ms);
    }
    return true;
}

std::optional<int> Terminal::ends(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (ended_) {
            return status_;
        }
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            pump(Clock::now() + 50ms);
            return status_;
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        pump(Clock::now() + 10ms);
    }
}

bool Terminal::accepts_output(std::string_view text) const {
    return write(slave_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

int Terminal::pending_input() const {
    int count = 0;
    ioctl(slave_, FIONREAD, &count);
    return count;
}

void Terminal::lead_job(const std::string &path, int report) {
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        std::signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpid());
        std::signal(SIGTTOU, SIG_DFL);
        execl(path.c_str(), path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    (void)!write(report, &job, sizeof job);
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

bool Terminal::pump(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) {
        return true;
    }
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
        received_.append(buffer, static_cast<std::size_t>(n));
        screen_ = host().windows ? drawn_text(received_) : received_;
        return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR);
}

void Terminal::start(const std::vector<std::string> &command, bool as_job) {
    const std::string &path = command.front();
    int report[2];
    if (pipe(report) != 0) {
        throw std::runtime_error("pipe failed");
    }
    winsize size{24, 80, 0, 0};
    started_modes_ = fresh_modes();
    if (host().windows) {
        // A Windows console has no job control: Ctrl-Z is a key there. Wine leaves
        // the terminal's signal keys on, so the terminal must not stop it.
        started_modes_.c_cc[VSUSP] = _POSIX_VDISABLE;
    }
    pid_ = forkpty(&master_, nullptr, &started_modes_, &size);
    if (pid_ < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (pid_ == 0) {
        close(report[0]);
        std::signal(SIGPIPE, SIG_DFL);
        const rlimit no_core{0, 0}; // the signals that end a program with a core dump
        setrlimit(RLIMIT_CORE, &no_core);
        if (as_job) {
            lead_job(path, report[1]);
        }
        std::vector<char *> argv;
        for (const std::string &word : command) {
            argv.push_back(const_cast<char *>(word.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(report[1]);
    program_ = pid_;
    if (as_job && read(report[0], &program_, sizeof program_) != sizeof program_) {
        throw std::runtime_error("the job did not start");
    }
    close(report[0]);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

termios Terminal::fresh_modes() {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    termios modes{};
    tcgetattr(slave, &modes);
    close(master);
    close(slave);
    return modes;
}

void Terminal::stop() {
    if (!ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
}

void Terminal::started_by_wine(std::string_view program) {
    bool relaunched = false;
    const auto deadline = Clock::now() + 20s;
    while ((received_.empty() || (modes().c_lflag & ICANON) != 0) && Clock::now() < deadline) {
        if (waitpid(pid_, &status_, WNOHANG) != pid_) {
            pump(Clock::now() + 10ms);
            continue;
        }
        ended_ = true;
        pump(Clock::now() + 50ms);
        if (relaunched || !received_.empty() || !exited_with(status_, 1)) {
            return; // the test sees how it ended
        }
        std::cout << "note: " << program
                  << " ended with status 1 before writing anything: wine failed to start "
                     "it; starting it once more"
                  << std::endl;
        stop();
        ended_ = false;
        received_.clear();
        screen_.clear();
        start(testing_support::program_command(program), false);
        relaunched = true;
    }
}

} // namespace testing_support
