// How the programs meet their streams beyond the dialogue: write errors, a reader
// that goes away, and input that never becomes a number.
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "process.hpp"

namespace {

using testing_support::Launch;
using testing_support::Outcome;
using testing_support::run;

TEST(StreamTest, AWriteErrorIsSaidOnceAndFails) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const Outcome outcome = run(Launch{"up-and-down", "", full});
    close(full);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.error, "up-and-down: erro ao escrever a saida: No space left on device\n");
}

TEST(StreamTest, AReaderThatGoesAwayEndsTheProgramQuietly) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    const Outcome outcome = run(Launch{"up-and-down", "", fds[1]});
    close(fds[1]);
    EXPECT_EQ(outcome.signal, SIGPIPE);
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

} // namespace
