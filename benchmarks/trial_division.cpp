// The time that divisors and prime-check spend on the hardest 32-bit inputs: each
// run of the program on a number is timed against a run on a trivial number, in
// turn, and the difference of the two medians is the computation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "process.hpp"
#include "timing.hpp"

namespace {

using testing_support::Outcome;
using testing_support::run;

struct Case {
    std::string name;
    std::string program;
    std::string input;
    std::string output_ends_with; // a check that the run answered, not only that it ran
};

const std::string prime = "\nO numero e primo.\n\nInsira um numero, 0 para sair: ";
const std::string not_prime = "\nO numero nao e primo.\n\nInsira um numero, 0 para sair: ";

const Case cases[] = {
    {"2147483647", "prime-check", "2147483647\n0\n", prime},
    {"2147483629", "prime-check", "2147483629\n0\n", prime},
    {"2147483587", "prime-check", "2147483587\n0\n", prime},
    {"2147483646", "prime-check", "2147483646\n0\n", not_prime},
    {"2147395600_46340_squared", "prime-check", "2147395600\n0\n", not_prime},
    {"2147117569_46337_squared", "prime-check", "2147117569\n0\n", not_prime},
    {"2146654199_46327_times_46337", "prime-check", "2146654199\n0\n", not_prime},
    {"2095133040_1600_divisors", "prime-check", "2095133040\n0\n", not_prime},
    {"2147483647", "divisors", "2147483647\n", "\n1\n"},
    {"2147483629", "divisors", "2147483629\n", "\n1\n"},
    {"2147483646", "divisors", "2147483646\n", "\n1073741823\n"},
    {"2147395600_46340_squared", "divisors", "2147395600\n", "\n1073697800\n"},
    {"2147117569_46337_squared", "divisors", "2147117569\n", "\n46337\n"},
    {"2146654199_46327_times_46337", "divisors", "2146654199\n", "\n46337\n"},
    {"2095133040_1600_divisors", "divisors", "2095133040\n", "\n1047566520\n"},
};

// The same program with an input that needs no work: 1 has no candidate to try.
std::string trivial_input(const std::string &program) {
    return program == "prime-check" ? "1\n0\n" : "1\n";
}

bool answered(const Outcome &outcome, const std::string &ending) {
    return !outcome.timed_out && outcome.status == 0 && outcome.output.ends_with(ending);
}

void computation(benchmark::State &state, const Case &test) {
    const std::string trivial = trivial_input(test.program);
    std::vector<double> program_us, trivial_us;
    for (auto _ : state) {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        const Outcome outcome = run(test.program, test.input);
        const auto middle = clock::now();
        const Outcome baseline = run(test.program, trivial);
        const auto end = clock::now();
        if (!answered(outcome, test.output_ends_with) || baseline.status != 0) {
            state.SkipWithError("the program did not give the expected answer");
            return;
        }
        const std::chrono::duration<double> elapsed = middle - start;
        state.SetIterationTime(elapsed.count());
        program_us.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
        trivial_us.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
    }
    const double program = median(program_us), baseline = median(trivial_us);
    state.counters["run_us"] = program;
    state.counters["trivial_us"] = baseline;
    state.counters["computation_us"] = program - baseline;
}

} // namespace

int main(int argc, char **argv) {
    for (const Case &test : cases) {
        benchmark::RegisterBenchmark((test.program + "/" + test.name).c_str(), computation, test)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(300);
    }
    return run_benchmarks(argc, argv);
}
