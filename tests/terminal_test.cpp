// The programs at a terminal, as a person uses them: prompts visible before the
// program waits, a pause that waits for one new key without echo, corrections of
// invalid answers, and a terminal left as it was found on every way out.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "process.hpp"
#include "terminal.hpp"

namespace {

using namespace testing_support;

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
