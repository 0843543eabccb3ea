// Bulk output of the programs into /dev/null against the standard seq writing the same
// lines: each run of a program is timed against a run of seq, in turn, and both are
// started the same way, so the difference is the programs' own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "process.hpp"
#include "timing.hpp"

extern char **environ;

namespace {

// One command line; a program of this system takes its numbers on standard input.
struct Command {
    std::vector<std::string> arguments; // the path first
    std::string input;                  // small enough to fit in a pipe at once
};

struct Case {
    std::string name;
    Command program;
    std::vector<Command> baseline; // run one after the other
};

Command program(const std::string &name, const std::string &input) {
    return {{testing_support::program_path(name)}, input};
}
Command seq(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), SEQ_PROGRAM);
    return {arguments, ""};
}

const Case cases[] = {
    {"range-list_1_to_10000000", program("range-list", "1\n10000000\n"), {seq({"1", "10000000"})}},
    {"multiples-of-three_to_30000000",
     program("multiples-of-three", "30000000\n"),
     {seq({"3", "3", "30000000"})}},
    {"up-and-down", program("up-and-down", ""), {seq({"1", "100"}), seq({"100", "-1", "1"})}},
};

// Starts the command with its input on a pipe and its output into `output`, and waits
// for it; true when it ended with status 0.
bool run(const Command &command, int output) {
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        return false;
    }
    const bool written = write(in[1], command.input.data(), command.input.size()) ==
                         static_cast<ssize_t>(command.input.size());
    close(in[1]);
    std::vector<char *> argv;
    for (const std::string &argument : command.arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void against_seq(benchmark::State &state, const Case &test) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<double> program_ms, seq_ms;
    for (auto _ : state) {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        bool ok = run(test.program, null);
        const auto middle = clock::now();
        for (const Command &command : test.baseline) {
            ok = run(command, null) && ok;
        }
        const auto end = clock::now();
        if (!ok) {
            state.SkipWithError("a command did not end with status 0");
            break;
        }
        const std::chrono::duration<double> elapsed = middle - start;
        state.SetIterationTime(elapsed.count());
        program_ms.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
        seq_ms.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
    }
    close(null);
    if (program_ms.empty()) {
        return;
    }
    const double program = median(program_ms), baseline = median(seq_ms);
    state.counters["program_ms"] = program;
    state.counters["seq_ms"] = baseline;
    state.counters["seq_over_program"] = baseline / program; // above 1: the program is faster
}

} // namespace

int main(int argc, char **argv) {
    for (const Case &test : cases) {
        benchmark::RegisterBenchmark(test.name.c_str(), against_seq, test)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(test.name == "up-and-down" ? 500 : 20);
    }
    return run_benchmarks(argc, argv);
}
