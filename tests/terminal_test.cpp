// The programs at a terminal, as a person uses them: prompts visible before the
// program waits, a pause that waits for one new key without echo, corrections of
// invalid answers, and a terminal left as it was found on every way out.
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

#include <gtest/gtest.h>

#include "process.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough for a program that wrongly ends or reads on to show it.
constexpr auto settle = 300ms;
// Under wine, how long a program and its console sit idle before it counts as waiting.
constexpr auto windows_settle = 300ms;

// The console the programs meet on the terminal. A Windows build runs under wine,
// whose console draws its screen on the terminal instead of passing the bytes on, keeps
// its modes to itself and reads the terminal in a raw mode of its own for the program's
// whole run.
struct Host {
    bool windows = false;
    // What a person types to end the input at a prompt, and what the screen shows of it.
    std::string end_of_input_keys = "\x04";
    std::string end_of_input_echo;
};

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

bool exited_with(std::optional<int> status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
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

// For a behaviour of a POSIX terminal that a Windows console has no counterpart of.
#define SKIP_ON_WINDOWS(reason)                                                                    \
    do {                                                                                           \
        if (host().windows) {                                                                      \
            GTEST_SKIP() << "not on a Windows console: " << (reason);                              \
        }                                                                                          \
    } while (false)

// A program running on a pseudo-terminal. The test holds the master side like a
// terminal window, and a second handle on the slave side to inspect its modes.
class Terminal {
  public:
    // As a job, the program runs the way a shell starts it: in a process group of
    // its own under a session leader, so that a stop signal can stop it (a stop
    // is dropped for a group with no parent in the session).
    explicit Terminal(std::string_view program, bool as_job = false)
        : Terminal(testing_support::program_command(program), as_job) {
        if (host().windows) {
            started_by_wine(program);
        }
    }

    // Any command, found on the path, run directly on the terminal (a shell, say).
    explicit Terminal(const std::vector<std::string> &command, bool as_job = false) {
        start(command, as_job);
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;
    ~Terminal() { stop(); }

    void type(std::string_view keys) {
        while (!keys.empty()) {
            const ssize_t n = write(master_, keys.data(), keys.size());
            if (n > 0) {
                keys.remove_prefix(static_cast<std::size_t>(n));
            } else if (errno != EAGAIN && errno != EINTR) {
                throw std::runtime_error("cannot type into the terminal");
            }
        }
    }

    // Waits until the screen shows text after what earlier calls have seen.
    testing::AssertionResult shows(std::string_view text, std::chrono::milliseconds limit = 5s) {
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

    // Everything the screen received after the last text that shows() found.
    std::string rest() {
        pump(Clock::now() + 100ms);
        return screen_.substr(seen_);
    }

    // The modes the terminal had when the program started.
    const termios &started_modes() const { return started_modes_; }

    termios modes() const {
        termios modes{};
        tcgetattr(slave_, &modes);
        return modes;
    }
    bool key_mode() const { return (modes().c_lflag & (ICANON | ECHO)) == 0; }
    bool line_mode() const { return (modes().c_lflag & (ICANON | ECHO)) == (ICANON | ECHO); }

    // Waits until the program waits at the pause. Wine's console keeps its modes to
    // itself: there the program, its console and wine's helpers must have sat idle
    // for a while, all asleep and using no processor time, after its last output, and
    // wine's server must be asleep too, not still answering them. A key typed while the
    // program was still on its way to the pause would be emptied out of the console
    // with the keys typed ahead: a test that presses one waits for that output first,
    // since a program held up before writing it can sit just as idle.
    bool at_the_pause() {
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
            } else if (Clock::now() - quiet_since >= windows_settle &&
                       activity_of(servers).asleep) {
                return true;
            }
        }
        return false;
    }

    // Presses a key at the pause. Under wine, on a loaded machine, now and then a key
    // pressed once the program and its console sat idle is lost all the same (as if it
    // had reached the console before the pause emptied it of the keys typed ahead): if
    // the program still waits 2 s later, the key is pressed once more, saying so. A
    // pause that never ends on the first key is a fault, not a lost key: past two such
    // presses in a run of the tests, the test fails instead.
    void press_at_the_pause(std::string_view key) {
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

    // Waits for the pause to take the terminal into key mode.
    bool enters_key_mode(std::chrono::milliseconds limit = 5s) {
        const auto deadline = Clock::now() + limit;
        while (!key_mode()) {
            if (Clock::now() >= deadline) {
                return false;
            }
            pump(Clock::now() + 10ms);
        }
        return true;
    }

    // The wait status once the program has ended within the limit.
    std::optional<int> ends(std::chrono::milliseconds limit = 5s) {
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

    pid_t program() const { return program_; }

    // The process group that a shell has given the terminal to: a job's first process.
    pid_t foreground_job() const { return tcgetpgrp(master_); }

    // Writes to the terminal as any program on it would.
    bool accepts_output(std::string_view text) const {
        return write(slave_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // Bytes that a reader of the terminal would get next (complete lines in line mode).
    int pending_input() const {
        int count = 0;
        ioctl(slave_, FIONREAD, &count);
        return count;
    }

  private:
    // The session leader's part, as a shell's: start the program in the foreground
    // and end as it ends.
    [[noreturn]] static void lead_job(const std::string &path, int report) {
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

    // Reads what has arrived until the deadline; false when the terminal closed.
    bool pump(Clock::time_point deadline) {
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

    void start(const std::vector<std::string> &command, bool as_job) {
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

    // The modes of a new pseudo-terminal.
    static termios fresh_modes() {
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

    void stop() {
        if (!ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(slave_);
    }

    // Keys typed before wine's console has taken the terminal into its own raw mode
    // would be echoed and edited by the terminal: the test types once it has. Now and
    // then wine fails to start a program: it ends with status 1 before it has written
    // anything. That launch is made once more, saying so.
    void started_by_wine(std::string_view program) {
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

    pid_t pid_ = -1;
    pid_t program_ = -1;
    int master_ = -1;
    int slave_ = -1;
    bool ended_ = false;
    int status_ = 0; // the wait status once ended
    termios started_modes_{};
    std::string received_;
    std::string screen_; // what received_ shows
    std::size_t seen_ = 0;
};

TEST(TerminalTest, PromptsAreVisibleAndThePauseWaitsForOneUnechoedKey) {
    Terminal terminal("sum-two");
    ASSERT_TRUE(terminal.shows("Digite um numero: "));
    terminal.type("7\r");
    ASSERT_TRUE(terminal.shows("Digite outro numero: "));
    terminal.type("5\r");
    ASSERT_TRUE(terminal.shows("7+5=12"));
    ASSERT_TRUE(terminal.at_the_pause());
    EXPECT_FALSE(terminal.ends(settle)) << "the pause did not wait";
    terminal.press_at_the_pause("q"); // no Enter
    EXPECT_TRUE(exited_with(terminal.ends(), 0));
    EXPECT_EQ(terminal.rest(), "") << "the key was echoed";
    EXPECT_TRUE(terminal.line_mode());
}

TEST(TerminalTest, TypedAheadInputDoesNotSatisfyThePause) {
    Terminal terminal("sum-two");
    terminal.type("7\r5\rzz\r");
    ASSERT_TRUE(terminal.shows("7+5=12"));
    ASSERT_TRUE(terminal.at_the_pause());
    EXPECT_FALSE(terminal.ends(settle)) << "left-over input ended the pause";
    terminal.press_at_the_pause("k");
    EXPECT_TRUE(exited_with(terminal.ends(), 0));
    EXPECT_TRUE(terminal.line_mode());
}

TEST(TerminalTest, TheRestOfAMultiByteKeyDoesNotSpillIntoTheShell) {
    // An arrow, and function keys in both of the forms a terminal sends.
    for (const char *key : {"\x1b[A", "\x1bOP", "\x1b[15~"}) {
        SCOPED_TRACE(testing::PrintToString(key));
        Terminal terminal("sum-two");
        terminal.type("1\r2\r");
        ASSERT_TRUE(terminal.shows("1+2=3"));
        ASSERT_TRUE(terminal.at_the_pause());
        terminal.press_at_the_pause(key);
        ASSERT_TRUE(exited_with(terminal.ends(), 0)) << "the key did not end the pause";
        terminal.type("\r"); // the line a shell would read next
        const auto deadline = Clock::now() + 5s;
        while (terminal.pending_input() == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(terminal.pending_input(), 1) << "bytes of the key were left for the next reader";
    }
}

// Without a shell that puts the modes back, as under dash or a plain session: every
// signal that ends a program leaves the terminal as the pause found it.
class EndingSignalTest : public testing::TestWithParam<int> {};

TEST_P(EndingSignalTest, RestoresTheModesDuringThePause) {
    SKIP_ON_WINDOWS("no POSIX signals reach a Windows program (Ctrl-C is tested on its own)");
    const int signal_number = GetParam();
    Terminal terminal("sum-two");
    const termios before = terminal.modes();
    terminal.type("1\r2\r");
    ASSERT_TRUE(terminal.at_the_pause());
    kill(terminal.program(), signal_number);
    const auto status = terminal.ends();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number);
    const termios after = terminal.modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "echo or line editing left off";
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest,
                         testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                         SIGXFSZ, SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSYS,
                                         SIGRTMIN, SIGRTMAX),
                         [](const testing::TestParamInfo<int> &info) {
                             if (info.param == SIGRTMIN || info.param == SIGRTMAX) {
                                 return std::string(info.param == SIGRTMIN ? "RTMIN" : "RTMAX");
                             }
                             return std::string(sigabbrev_np(info.param));
                         });

TEST(TerminalTest, CtrlSAndCtrlQAreKeysAtThePause) {
    for (const char *key : {"\x13", "\x11"}) {
        SCOPED_TRACE(testing::PrintToString(key));
        Terminal terminal("sum-two");
        const termios before = terminal.started_modes();
        terminal.type("1\r2\r");
        ASSERT_TRUE(terminal.shows("1+2=3"));
        ASSERT_TRUE(terminal.at_the_pause());
        terminal.press_at_the_pause(key);
        EXPECT_TRUE(exited_with(terminal.ends(), 0)) << "the key did not end the pause";
        EXPECT_EQ(terminal.modes().c_iflag, before.c_iflag) << "flow control not restored";
        ASSERT_TRUE(terminal.accepts_output("after the pause"));
        EXPECT_TRUE(terminal.shows("after the pause")) << "the output stays halted";
    }
}

// The state letter of a process as the kernel shows it: 'T' stopped, 'Z' ended and
// not yet reaped; 0 once it is gone altogether.
char process_state(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name_end = line.rfind(')'); // the name may hold blanks and parentheses
    return name_end == std::string::npos || name_end + 2 >= line.size() ? 0 : line[name_end + 2];
}

// Waits until the process shows the state, or is gone when the state is 0.
bool reaches_state(pid_t process, char state, std::chrono::milliseconds limit = 5s) {
    const auto deadline = Clock::now() + limit;
    while (process_state(process) != state) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(TerminalTest, AStopDuringThePauseRestoresTheTerminalUntilContinued) {
    SKIP_ON_WINDOWS("no job control: a program cannot be stopped and continued");
    Terminal terminal("sum-two", true);
    terminal.type("1\r2\r");
    ASSERT_TRUE(terminal.at_the_pause());
    kill(terminal.program(), SIGTSTP);
    const auto deadline = Clock::now() + 5s;
    while (!terminal.line_mode() && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(terminal.line_mode()) << "stopped with the terminal in key mode";
    // A continue sent before the stop has taken effect would be discarded by it.
    ASSERT_TRUE(reaches_state(terminal.program(), 'T')) << "the program did not stop";
    kill(terminal.program(), SIGCONT);
    ASSERT_TRUE(terminal.enters_key_mode()) << "continued without the key mode";
    terminal.type("x");
    EXPECT_TRUE(exited_with(terminal.ends(), 0));
    EXPECT_TRUE(terminal.line_mode());
}

// Started straight on the terminal (a terminal's own command, a remote login's), the
// program heads its own session: a stop is discarded and no continue follows. Ctrl-Z
// then leaves the pause as it was, waiting for one unechoed key.
TEST(TerminalTest, CtrlZAtThePauseOfASessionLeaderKeepsTheKeyPause) {
    SKIP_ON_WINDOWS("no job control: a program cannot be stopped and continued");
    Terminal terminal("sum-two");
    terminal.type("1\r2\r");
    ASSERT_TRUE(terminal.shows("1+2=3"));
    ASSERT_TRUE(terminal.enters_key_mode());
    for (int stop = 1; stop <= 2; ++stop) {
        SCOPED_TRACE(stop);
        terminal.type("\x1a"); // Ctrl-Z
        std::this_thread::sleep_for(settle);
        EXPECT_TRUE(terminal.key_mode()) << "the pause was left in line mode";
    }
    terminal.type("k");
    EXPECT_TRUE(exited_with(terminal.ends(), 0)) << "one key did not end the pause";
    EXPECT_EQ(terminal.rest(), "") << "the key was echoed";
    EXPECT_TRUE(terminal.line_mode());
}

// An interactive shell with job control on the terminal, started without any
// settings of the person's own.
class ShellTerminal {
  public:
    // HISTFILE empty: the commands typed here stay out of the history of the person.
    ShellTerminal()
        : terminal({"env", "HISTFILE=", "bash", "--norc", "--noprofile", "--noediting", "-i"}) {
        terminal.type("PS1=$'\\x3e\\x3e '\r"); // ">> ", which the typed line does not show
        prompted();
    }
    ~ShellTerminal() { terminal.type("\x04"); }
    ShellTerminal(const ShellTerminal &) = delete;
    ShellTerminal &operator=(const ShellTerminal &) = delete;

    bool prompted() { return static_cast<bool>(terminal.shows(">> ")); }

    // Starts sum-two, answers it, and returns its process once it waits at the pause.
    pid_t at_the_pause() {
        terminal.type(testing_support::program_path("sum-two") + "\r");
        if (!terminal.shows("Digite um numero: ")) {
            return -1;
        }
        terminal.type("1\r2\r");
        return terminal.enters_key_mode() ? terminal.foreground_job() : -1;
    }

    Terminal terminal;
};

// Whether the process has ended within the limit: gone, or ended and waiting for its
// shell, which reaps it when it gets round to it.
bool gone(pid_t process, std::chrono::milliseconds limit = 5s) {
    const auto deadline = Clock::now() + limit;
    for (char state = process_state(process); state != 0 && state != 'Z';
         state = process_state(process)) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(ShellTest, AJobStoppedAtThePauseEndsOnKill) {
    SKIP_ON_WINDOWS("no job control: a program cannot be stopped and continued");
    ShellTerminal shell;
    const pid_t program = shell.at_the_pause();
    ASSERT_GT(program, 0);
    shell.terminal.type("\x1a"); // Ctrl-Z
    ASSERT_TRUE(shell.prompted());
    shell.terminal.type("kill %1\r");
    // Continued in the background to take the signal: touching the modes there would
    // stop it again, for good.
    EXPECT_TRUE(gone(program)) << "the job stayed stopped";
}

TEST(ShellTest, AStopFromOutsideThenFgKeepsTheKeyPause) {
    SKIP_ON_WINDOWS("no job control: a program cannot be stopped and continued");
    ShellTerminal shell;
    const pid_t program = shell.at_the_pause();
    ASSERT_GT(program, 0);
    kill(program, SIGSTOP); // cannot be caught: the shell takes the terminal back as it is
    ASSERT_TRUE(shell.prompted());
    shell.terminal.type("fg\r");
    ASSERT_TRUE(shell.terminal.enters_key_mode()) << "the pause echoes and waits for Enter";
    shell.terminal.type("x");
    EXPECT_TRUE(gone(program)) << "one key did not end the pause";
}

TEST(TerminalTest, AnInvalidAnswerIsRefusedAndAskedAgain) {
    Terminal terminal("sum-two");
    ASSERT_TRUE(terminal.shows("Digite um numero: "));
    terminal.type("abc 9\r");
    ASSERT_TRUE(terminal.shows("sum-two: entrada invalida"));
    ASSERT_TRUE(terminal.shows("Digite um numero: "));
    terminal.type("99999999999\r");
    ASSERT_TRUE(terminal.shows("sum-two: numero fora do intervalo"));
    ASSERT_TRUE(terminal.shows("Digite um numero: "));
    terminal.type("7\r");
    ASSERT_TRUE(terminal.shows("\nDigite outro numero: "));
    terminal.type("5\r");
    ASSERT_TRUE(terminal.shows("7+5=12")) << "the rest of the refused line was used";
    ASSERT_TRUE(terminal.at_the_pause());
    terminal.press_at_the_pause(" ");
    EXPECT_TRUE(exited_with(terminal.ends(), 0));
}

TEST(TerminalTest, EndOfInputAtAPromptEndsWithFailureAndNoPause) {
    Terminal terminal("calculator");
    ASSERT_TRUE(terminal.shows("Digite a: "));
    terminal.type(host().end_of_input_keys); // Ctrl-D, or Ctrl-Z then Enter
    ASSERT_TRUE(terminal.shows("calculator: fim da entrada"));
    EXPECT_TRUE(exited_with(terminal.ends(), 1));
    EXPECT_TRUE(terminal.line_mode());
}

// A number glued to a character that cannot follow an answer is refused at a terminal,
// not taken by its first digits; the corrected answer then gives the right result.
struct Mistyped {
    const char *name;
    const char *program;
    const char *prompt;
    const char *wrong; // typed at the prompt, Enter included
    const char *message;
    const char *right; // the corrected answer and any later ones
    const char *result;
};

void PrintTo(const Mistyped &answer, std::ostream *out) {
    *out << answer.program << " typed " << testing::PrintToString(answer.wrong);
}

class MistypedAnswerTest : public testing::TestWithParam<Mistyped> {};

TEST_P(MistypedAnswerTest, IsRefusedAndAskedAgain) {
    const Mistyped &answer = GetParam();
    Terminal terminal(answer.program);
    ASSERT_TRUE(terminal.shows(answer.prompt));
    terminal.type(answer.wrong);
    std::string echo = answer.wrong;
    echo.back() = '\r';
    // The line as echoed, the message on the next line, then the same question.
    ASSERT_TRUE(terminal.shows(echo + "\n" + answer.program + ": " + answer.message + "\r\n" +
                               answer.prompt));
    terminal.type(answer.right);
    ASSERT_TRUE(terminal.shows(answer.result));
    ASSERT_TRUE(terminal.at_the_pause());
    terminal.press_at_the_pause("k");
    EXPECT_TRUE(exited_with(terminal.ends(), 0));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MistypedAnswerTest,
    testing::Values(
        Mistyped{"CommaDecimal", "interest", "Entre com o saldo atual: ", "1000,5\r",
                 "entrada invalida: use ponto, nao virgula, para os decimais", "1000.5\r10\r",
                 "Novo saldo: 1100.55"},
        Mistyped{"CommaInAnInteger", "sum-two", "Digite um numero: ", "1,5\r",
                 "entrada invalida: digite um numero inteiro, sem virgula", "1\r5\r", "1+5=6"},
        Mistyped{"LetterInsideANumber", "leap-year", "Insira um ano: ", "2o24\r",
                 "entrada invalida: digite um numero inteiro", "2024\r", "O ano eh bissexto."},
        Mistyped{"FractionToAnInteger", "neighbours", "Digite um numero inteiro: ", "2.5\r",
                 "entrada invalida: digite um numero inteiro", "2\r", "Sucessor: 3"},
        Mistyped{"TrailingJunk", "sum-two", "Digite um numero: ", "12abc\r",
                 "entrada invalida: digite um numero inteiro", "12\r5\r", "12+5=17"}),

    [](const testing::TestParamInfo<Mistyped> &info) { return info.param.name; });

// When the answer came from what was left over, or the input ended, nothing was typed
// since the prompt: the message still begins a line of its own.
TEST(TerminalTest, NoMessageSticksToAPrompt) {
    struct Case {
        const char *keys;
        bool then_end_of_input;
        const char *prompt;
        const char *message;
    };
    for (const Case &run : {
             Case{"3 x\r", false, "Digite outro numero: ", "\r\nsum-two: entrada invalida"},
             Case{"3 4x\r", false, "Digite outro numero: ", "\r\nsum-two: entrada invalida"},
             Case{"", true, "Digite um numero: ", "\r\nsum-two: fim da entrada"},
             Case{"3\r", true, "Digite outro numero: ", "\r\nsum-two: fim da entrada"},
             // Typed once the prompt shows, so that the echo follows it.
             Case{"abc", true, "abc", "\r\nsum-two: entrada invalida"},
         }) {
        const std::string keys = run.keys + (run.then_end_of_input ? host().end_of_input_keys : "");
        SCOPED_TRACE(testing::PrintToString(keys));
        Terminal terminal("sum-two");
        if (std::string_view(run.prompt) == run.keys) {
            ASSERT_TRUE(terminal.shows("Digite um numero: "));
        }
        terminal.type(keys);
        EXPECT_TRUE(terminal.shows(
            run.prompt + (run.then_end_of_input ? host().end_of_input_echo : "") + run.message));
    }
}

// The fresh line is for the terminal that shows both the prompt and the message: with
// the prompt on the terminal and standard error sent to a file or a pipe, the file
// gets the message line alone.
TEST(TerminalTest, AnErrorLineAwayFromTheTerminalHasNoBlankLineFirst) {
    for (const char *redirection : {"2>\"$0\"", "2>&1 >/dev/tty | cat >\"$0\""}) {
        SCOPED_TRACE(redirection);
        char errors[] = "/tmp/terminal-test-errors-XXXXXX";
        const int fd = mkstemp(errors);
        ASSERT_GE(fd, 0);
        close(fd);
        std::vector<std::string> command{"sh", "-c",
                                         std::string("printf abc | \"$@\" ") + redirection, errors};
        for (const std::string &word : testing_support::program_command("sum-two")) {
            command.push_back(word);
        }
        for (bool relaunched = false;; relaunched = true) {
            Terminal terminal(command);
            EXPECT_TRUE(terminal.ends()); // the status is cat's in the pipe
            std::ifstream file(errors);
            const std::string said{std::istreambuf_iterator<char>(file), {}};
            // Nothing on the terminal and nothing in the file: wine failed to start it.
            if (host().windows && !relaunched && said.empty() && terminal.rest().empty()) {
                std::cout << "note: sum-two wrote nothing at all: wine failed to start it; "
                             "starting it once more"
                          << std::endl;
                continue;
            }
            EXPECT_TRUE(terminal.shows("Digite um numero: "));
            EXPECT_EQ(said, "sum-two: entrada invalida: digite um numero inteiro\n");
            break;
        }
        unlink(errors);
    }
}

TEST(TerminalTest, AnAnswerEndedWithCtrlDIsAskedAgainAtOnce) {
    SKIP_ON_WINDOWS("no key delivers a line without its Enter; Ctrl-Z ends the input for good");
    Terminal terminal("sum-two");
    ASSERT_TRUE(terminal.shows("Digite um numero: "));
    terminal.type("abc\x04"); // no Enter: the terminal delivers the line without one
    ASSERT_TRUE(terminal.shows("abc\r\nsum-two: entrada invalida: digite um numero inteiro\r\n"
                               "Digite um numero: "))
        << "not asked again";
    terminal.type("7\r5\r");
    EXPECT_TRUE(terminal.shows("7+5=12")) << "the next line typed was lost";
    ASSERT_TRUE(terminal.at_the_pause());
    terminal.press_at_the_pause("k");
    EXPECT_TRUE(exited_with(terminal.ends(), 0));
}

// Ctrl-C ends the program at a prompt; at the pause it is the key that ends the pause.
// Either way the terminal is left with the modes it had.
TEST(TerminalTest, CtrlCLeavesTheModesAsTheyWere) {
    struct Case {
        const char *keys;
        const char *shown;
        bool at_the_pause;
    };
    for (const Case &run :
         {Case{"1\r", "Digite outro numero: ", false}, Case{"1\r2\r", "1+2=3", true}}) {
        SCOPED_TRACE(testing::PrintToString(run.keys));
        Terminal terminal("sum-two");
        terminal.type(run.keys);
        ASSERT_TRUE(terminal.shows(run.shown));
        if (run.at_the_pause) {
            ASSERT_TRUE(terminal.at_the_pause());
            terminal.press_at_the_pause("\x03");
        } else {
            terminal.type("\x03");
        }
        const auto status = terminal.ends();
        ASSERT_TRUE(status) << "Ctrl-C did not end the program";
        if (host().windows && run.at_the_pause) {
            EXPECT_TRUE(exited_with(status, 0)) << "Ctrl-C at the pause ended without success";
        }
        const termios after = terminal.modes();
        EXPECT_EQ(after.c_lflag, terminal.started_modes().c_lflag)
            << "echo or line editing left off";
        EXPECT_EQ(after.c_iflag, terminal.started_modes().c_iflag);
    }
    if (host().windows) {
        GTEST_SKIP() << "wine's console: Ctrl-C reaches the program as wine's interrupt, which "
                        "ends it with status 0 whatever the console's modes, so whether the pause "
                        "took it as a key is not seen (the modes and the status were checked)";
    }
}

TEST(TerminalTest, CtrlCAtAPromptEndsWithoutSuccess) {
    Terminal terminal("sum-two");
    terminal.type("1\r");
    ASSERT_TRUE(terminal.shows("Digite outro numero: "));
    terminal.type("\x03");
    const auto status = terminal.ends();
    ASSERT_TRUE(status) << "Ctrl-C did not end the program";
    if (host().windows && exited_with(status, 0)) {
        GTEST_SKIP() << "wine's console: Ctrl-C at a prompt ends the program with status 0, "
                        "where Windows ends it with STATUS_CONTROL_C_EXIT";
    }
    EXPECT_FALSE(exited_with(status, 0)) << "an interrupted program ended as if it had succeeded";
}

// Programs typed at a terminal: whether each ends through the pause or at once.
struct Session {
    const char *name;
    const char *program;
    const char *keys;
    const char *last_output;
    bool pauses;
};

void PrintTo(const Session &session, std::ostream *out) {
    *out << session.program << " typed " << testing::PrintToString(session.keys);
}

class TerminalRunTest : public testing::TestWithParam<Session> {};

TEST_P(TerminalRunTest, PausesOnlyWhereItShould) {
    const Session &run = GetParam();
    Terminal terminal(run.program);
    terminal.type(run.keys);
    ASSERT_TRUE(terminal.shows(run.last_output));
    if (run.pauses) {
        ASSERT_TRUE(terminal.at_the_pause());
        EXPECT_FALSE(terminal.ends(settle)) << "the pause did not wait";
        terminal.press_at_the_pause("k");
    }
    EXPECT_TRUE(exited_with(terminal.ends(), 0));
    EXPECT_TRUE(terminal.line_mode());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TerminalRunTest,
    testing::Values(Session{"SumTwo", "sum-two", "3 4\r", "3+4=7", true},
                    Session{"CalculatorMenu", "calculator", "7\r2\r3\r5\r", "a*b= 14", true},
                    Session{"NoInput", "up-and-down", "", "2\r\n1\r\n", true},
                    Session{"SequenceCountZero", "sequence-from-two", "2\r5\r0\r", "aparecer? ",
                            false},
                    Session{"SequenceCountOne", "sequence-from-two", "2\r5\r1\r", "\r\n2", true},
                    Session{"SentinelFirst", "largest-until-sentinel", "-999\r", "sair: ", false},
                    Session{"SentinelLater", "largest-until-sentinel", "4\r-999\r",
                            "O maior numero e: 4", true}),
    [](const testing::TestParamInfo<Session> &info) { return info.param.name; });

} // namespace
