// The pseudo-terminal harness of the terminal tests: a program on a terminal that the
// test holds like a person's window, what its screen shows, and its modes, whether the
// program meets the terminal itself or, built for Windows, wine's console on it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace testing_support {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough for a program that wrongly ends or reads on to show it.
constexpr auto settle = 300ms;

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

const Host &host();

bool exited_with(std::optional<int> status, int code);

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
    explicit Terminal(std::string_view program, bool as_job = false);

    // Any command, found on the path, run directly on the terminal (a shell, say).
    explicit Terminal(const std::vector<std::string> &command, bool as_job = false);
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;
    ~Terminal() { stop(); }

    void type(std::string_view keys);

    // Waits until the screen shows text after what earlier calls have seen.
    testing::AssertionResult shows(std::string_view text, std::chrono::milliseconds limit = 5s);

    // Everything the screen received after the last text that shows() found.
    std::string rest();

    // The modes the terminal had when the program started.
    const termios &started_modes() const { return started_modes_; }

    termios modes() const;
    bool key_mode() const { return (modes().c_lflag & (ICANON | ECHO)) == 0; }
    bool line_mode() const { return (modes().c_lflag & (ICANON | ECHO)) == (ICANON | ECHO); }

    // Waits until the program waits at the pause. Wine's console keeps its modes to
    // itself: there the program, its console and wine's helpers must have sat idle
    // for a while, all asleep and using no processor time, after its last output, and
    // wine's server must be asleep too, not still answering them. A key typed while the
    // program was still on its way to the pause would be emptied out of the console
    // with the keys typed ahead: a test that presses one waits for that output first,
    // since a program held up before writing it can sit just as idle.
    bool at_the_pause();

    // Presses a key at the pause. Under wine, on a loaded machine, now and then a key
    // pressed once the program and its console sat idle is lost all the same (as if it
    // had reached the console before the pause emptied it of the keys typed ahead): if
    // the program still waits 2 s later, the key is pressed once more, saying so. A
    // pause that never ends on the first key is a fault, not a lost key: past two such
    // presses in a run of the tests, the test fails instead.
    void press_at_the_pause(std::string_view key);

    // Waits for the pause to take the terminal into key mode.
    bool enters_key_mode(std::chrono::milliseconds limit = 5s);

    // The wait status once the program has ended within the limit.
    std::optional<int> ends(std::chrono::milliseconds limit = 5s);

    pid_t program() const { return program_; }

    // The process group that a shell has given the terminal to: a job's first process.
    pid_t foreground_job() const { return tcgetpgrp(master_); }

    // Writes to the terminal as any program on it would.
    bool accepts_output(std::string_view text) const;

    // Bytes that a reader of the terminal would get next (complete lines in line mode).
    int pending_input() const;

  private:
    // The session leader's part, as a shell's: start the program in the foreground
    // and end as it ends.
    [[noreturn]] static void lead_job(const std::string &path, int report);

    // Reads what has arrived until the deadline; false when the terminal closed.
    bool pump(Clock::time_point deadline);

    void start(const std::vector<std::string> &command, bool as_job);

    // The modes of a new pseudo-terminal.
    static termios fresh_modes();

    void stop();

    // Keys typed before wine's console has taken the terminal into its own raw mode
    // would be echoed and edited by the terminal: the test types once it has. Now and
    // then wine fails to start a program: it ends with status 1 before it has written
    // anything. That launch is made once more, saying so.
    void started_by_wine(std::string_view program);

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

} // namespace testing_support
