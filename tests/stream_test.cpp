// How the programs meet their streams beyond the dialogue: write errors, a reader
// that goes away, and input that never becomes a number.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "process.hpp"

namespace {

using testing_support::Launch;
using testing_support::Outcome;
using testing_support::run;

// A stream that fails is said once, in Portuguese, and the program ends with status 1.
TEST(StreamTest, AStreamErrorIsSaidOnceAndFails) {
    struct Case {
        const char *program;
        const char *path;
        int flags;
        bool as_input;
        const char *error;
    };
    for (const Case &stream : {
             Case{"up-and-down", "/dev/full", O_WRONLY, false,
                  "up-and-down: erro ao escrever a saida: disco cheio\n"},
             Case{"sum-two", "/", O_RDONLY | O_DIRECTORY, true,
                  "sum-two: erro ao ler a entrada: eh um diretorio\n"},
             Case{"sum-two", "/dev/null", O_WRONLY, true,
                  "sum-two: erro ao ler a entrada: descritor de arquivo invalido\n"},
         }) {
        SCOPED_TRACE(stream.path);
        const int fd = open(stream.path, stream.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        Launch launch{stream.program, ""};
        (stream.as_input ? launch.input_fd : launch.output_fd) = fd;
        const Outcome outcome = run(launch);
        close(fd);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.error, stream.error);
    }
}

// Past the file-size limit a write fails, and the program says so as for a full disk
// instead of being ended by the limit's signal.
TEST(StreamTest, AFileSizeLimitIsAWriteErrorSaidOnce) {
    if (testing_support::program_path("").ends_with(".exe")) {
        GTEST_SKIP() << "no such limit on Windows: under wine it would end wine itself";
    }
    char path[] = "/tmp/stream-test-limit-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    Launch launch{"star-triangle", "200\n"}; // some 20 kB of asterisks
    launch.output_fd = file;
    launch.file_size_limit = 4096;
    const Outcome outcome = run(launch);
    const off_t size = lseek(file, 0, SEEK_END);
    close(file);
    unlink(path);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.error, "star-triangle: erro ao escrever a saida: arquivo grande demais\n");
    EXPECT_EQ(size, 4096) << "the output up to the limit was not written";
}

// A device is no terminal for being a device (Windows' own check says so of any
// character device): its endless zero bytes are a failed read, said once, not a
// question asked again without end.
TEST(StreamTest, ADeviceThatIsNoTerminalIsReadAsAScriptsInput) {
    const int zeros = open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(zeros, 0);
    Launch launch{"sum-two", ""};
    launch.input_fd = zeros;
    const Outcome outcome = run(launch);
    close(zeros);
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "Digite um numero: ");
    EXPECT_EQ(outcome.error, "sum-two: entrada invalida: digite um numero inteiro\n");
}

TEST(StreamTest, AReaderThatGoesAwayEndsTheProgramQuietly) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    const Outcome outcome = run(Launch{"up-and-down", "", fds[1]});
    close(fds[1]);
    // As any tool ends: by the broken pipe's signal, or with status 1 on a system
    // without that signal.
    EXPECT_TRUE(outcome.signal == SIGPIPE || (outcome.signal == 0 && outcome.status == 1))
        << "signal " << outcome.signal << ", status " << outcome.status;
    EXPECT_EQ(outcome.error, "");
}

TEST(StreamTest, EndlessJunkEndsAtTheFirstAnswer) {
    std::string junk;
    for (int i = 0; i < 100000; ++i) {
        junk += "abc\n";
    }
    const Outcome outcome = run("calculator", junk);
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.error, "calculator: entrada invalida: digite um numero\n");
}

TEST(StreamTest, InputWithoutALineFeedIsNotWaitedOn) {
    const Outcome outcome = run("sum-two", "12x");
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.error, "sum-two: entrada invalida: digite um numero inteiro\n");
}

TEST(StreamTest, EndOfInputIsSaid) {
    const Outcome outcome = run("sum-two", "1\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.error, "sum-two: fim da entrada: faltou um numero\n");
}

// Output many buffers long arrives whole and in order, whatever number, asterisk or
// line feed falls where a buffer fills: listings through each kind of number the frame
// writes, and a triangle whose rows straddle the flushes.
TEST(StreamTest, OutputManyBuffersLongArrivesWhole) {
    const auto numbers = [](std::int64_t first, std::int64_t last, std::int64_t step,
                            const char *before, const char *after) {
        std::string text;
        for (std::int64_t n = first; n <= last; n += step) {
            text += before;
            text += std::to_string(n);
            text += after;
        }
        return text;
    };
    std::string triangle = "Digite n:";
    for (int row = 1; row <= 1500; ++row) {
        triangle.append(static_cast<std::size_t>(row), '*');
        triangle += '\n';
    }
    const std::string range_prompts =
        "Entre com o valor inicial da sequencia: \nEntre com o valor final: ";
    struct Case {
        const char *program;
        const char *input;
        std::string expected;
    };
    for (const Case &bulk : {
             Case{"range-list", "1\n200000\n", range_prompts + numbers(1, 200000, 1, "\n", "")},
             Case{"range-list", "-90000\n-1\n", range_prompts + numbers(-90000, -1, 1, "\n", "")},
             Case{"range-list", "2147400000\n2147483647\n",
                  range_prompts + numbers(2147400000, 2147483647, 1, "\n", "")},
             Case{"multiples-of-three", "600000\n",
                  "Insira um numero: \n" + numbers(3, 600000, 3, "", "\n")},
             Case{"star-triangle", "1500\n", triangle},
         }) {
        SCOPED_TRACE(std::string(bulk.program) + " " + bulk.input);
        const Outcome outcome = run(bulk.program, bulk.input);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.error, "");
        ASSERT_EQ(outcome.output.size(), bulk.expected.size());
        const auto differs =
            std::mismatch(outcome.output.begin(), outcome.output.end(), bulk.expected.begin());
        EXPECT_EQ(differs.first, outcome.output.end())
            << "first difference at byte " << differs.first - outcome.output.begin();
    }
}

} // namespace
