// The programs side by side with the standard tools that do the same job. Each pair runs
// its two sides in turn, several times, on the same seeded input, and every side's
// output is drained through a pipe, as in a user's pipeline. One table row
// per pair: the median of the per-run ratios, both sides' medians, the goal and whether
// it is met. It prints figures and asserts nothing; a side that fails stops it.
//
//     pairs PROGRAM_DIR [--quick] [PAIR...]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "measure.hpp"
#include "programs.hpp"

namespace {

using namespace measure;

// What every pair is measured with: where the programs are, how large and how often,
// and the inputs made so far.
struct Bench {
    std::string programs;
    bool quick = false;
    int scale = 1;   // the sizes are divided by it
    int repeats = 9; // turns of each side
    Inputs inputs;
    std::string nothing = inputs.make("nothing", std::vector<std::string>{});

    std::string program(const std::string &name) const { return programs + "/" + name; }
    static std::string limit(const std::string &name) {
        return std::string(LIMIT_DIR) + "/" + name;
    }

    // `count` lines made by `next`, then the stop value.
    std::string ended_list(const std::string &name, int count, const std::string &stop,
                           const std::function<std::string()> &next) {
        int made = 0;
        return inputs.make(name, [&](std::string &line) {
            if (made > count) {
                return false;
            }
            line = made++ < count ? next() : stop;
            return true;
        });
    }

    // The limit of a bulk row: as many bytes as ours wrote, from a prefilled buffer.
    Command limit_of(const Command &ours) {
        run(ours);
        return Command{{limit("limit-writer"), std::to_string(drained_bytes())}, nothing};
    }
};

std::vector<Row> consecutive_integers(Bench &bench) {
    const std::int64_t last = 50'000'000 / bench.scale;
    const std::string input = bench.inputs.make("range", {"1", decimal(last)});
    const Command ours{{bench.program("range-list")}, input};
    const Command peer{{"seq", "1", decimal(last)}, bench.nothing};
    const Command limit = bench.limit_of(ours);
    return {compare("consecutive integers", "`range-list` 1 to " + decimal(last), ours,
                    "`seq 1 " + decimal(last) + "`", &peer, {0.25}, &limit, {1.4}, bench.repeats)};
}

std::vector<Row> multiples(Bench &bench) {
    const std::int64_t last = 150'000'000 / bench.scale;
    const std::string input = bench.inputs.make("multiples", {decimal(last)});
    const Command ours{{bench.program("multiples-of-three")}, input};
    const Command peer{{"seq", "3", "3", decimal(last)}, bench.nothing};
    const Command limit = bench.limit_of(ours);
    return {compare("multiples", "`multiples-of-three` up to " + decimal(last), ours,
                    "`seq 3 3 " + decimal(last) + "`", &peer, {0.40}, &limit, {1.5},
                    bench.repeats)};
}

std::vector<Row> prime_verdicts(Bench &bench) {
    const int count = 1'000'000 / bench.scale;
    Random random;
    std::vector<std::string> numbers;
    for (int i = 0; i < count; ++i) {
        numbers.push_back(decimal(random.next() + 1)); // 2 .. 2^31 - 1
    }
    const std::string peer_input = bench.inputs.make("numbers", numbers);
    numbers.push_back("0");
    const std::string ours_input = bench.inputs.make("numbers-then-zero", numbers);
    const Command peer{{"factor"}, peer_input};
    return {compare("prime verdicts",
                    "`prime-check` over " + decimal(count) + " random numbers, then 0",
                    {{bench.program("prime-check")}, ours_input}, "`factor` over the same numbers",
                    &peer, {0.30}, nullptr, {}, bench.repeats)};
}

std::vector<Row> counting_a_range(Bench &bench) {
    const int count = 10'000'000 / bench.scale;
    Random random;
    const std::string input = bench.ended_list("doubles", count, "0", [&random] {
        // Thousandths from -1000 to 1000, never 0 before the end.
        std::int64_t thousandths = 0;
        while (thousandths == 0) {
            thousandths = std::int64_t{random.next() % 2'000'001} - 1'000'000;
        }
        return fixed(static_cast<double>(thousandths) / 1000, 3);
    });
    const Command peer{{"mawk", "$1==0{exit} $1>=100&&$1<=200{c++} END{print c+0}"}, input};
    return {compare("counting a range",
                    "`count-in-range` over " + decimal(count) + " Doubles, then 0",
                    {{bench.program("count-in-range")}, input}, "`mawk` on the same input", &peer,
                    {0.12}, nullptr, {}, bench.repeats)};
}

std::vector<Row> largest_value(Bench &bench) {
    const int count = 10'000'000 / bench.scale;
    Random random;
    const std::string input = bench.ended_list("integers", count, "-999", [&random] {
        std::int64_t number = -999;
        while (number == -999) {
            number = std::int64_t{random.next()} - 1'073'741'824;
        }
        return decimal(number);
    });
    const Command peer{{"mawk", "$1==-999{exit} NR==1||$1>m{m=$1} END{print m}"}, input};
    return {compare("largest value",
                    "`largest-until-sentinel` over " + decimal(count) + " Integers, then -999",
                    {{bench.program("largest-until-sentinel")}, input},
                    "`mawk` keeping the maximum", &peer, {0.15}, nullptr, {}, bench.repeats)};
}

std::vector<Row> bulk_bytes(Bench &bench) {
    const std::int64_t rows_drawn = 20'000 / (bench.quick ? 3 : 1);
    const std::int64_t bytes = rows_drawn * (rows_drawn + 1) / 2 + rows_drawn;
    const std::string input = bench.inputs.make("triangle", {decimal(rows_drawn)});
    const Command ours{{bench.program("star-triangle")}, input};
    const Command peer{{"head", "-c", decimal(bytes), "/dev/zero"}, bench.nothing};
    const Command limit = bench.limit_of(ours);
    return {compare("bulk bytes",
                    "`star-triangle` with " + decimal(rows_drawn) + " rows (" +
                        fixed(static_cast<double>(bytes) / (1 << 20), 0) + " MiB)",
                    ours, "`head -c " + decimal(bytes) + " /dev/zero`", &peer, {1.1}, &limit, {1.6},
                    bench.repeats)};
}

std::vector<Row> start_and_end(Bench &bench) {
    const int times = 200 / bench.scale;
    const std::string input = bench.inputs.make("seven-five", {"7 5"});
    const Command peer{{"cat"}, input};
    const Command limit{{Bench::limit("exit-only")}, input};
    return {compare("start and end", "`sum-two` answering `7 5`, " + decimal(times) + " runs",
                    {{bench.program("sum-two")}, input},
                    "`cat` copying the same input, " + decimal(times) + " runs", &peer, {0.55},
                    &limit, {1.3}, bench.repeats, times)};
}

// Every program on one input that takes each of them to its normal end. The peak is the
// time tool's: a process started from this one would count its memory too.
std::vector<Row> peak_memory(Bench &bench) {
    std::vector<std::string> answers(25, "5");
    answers.insert(answers.end(), {"0", "-999", "5"});
    const std::string input = bench.inputs.make("answers", answers);
    const std::string peak_file = bench.inputs.make("peak", std::vector<std::string>{});
    const auto peak_kib = [&](const std::string &path) {
        run({{"/usr/bin/time", "-f", "%M", "-o", peak_file, path}, input});
        std::ifstream file(peak_file);
        long kib = 0;
        if (!(file >> kib)) {
            fail("no peak memory for " + path);
        }
        return static_cast<double>(kib);
    };
    // The figure moves by a few pages from one run to the next: the largest program is
    // the one with the largest median, which is then set against the others.
    double largest_kib = 0;
    std::string largest;
    for (const cases::Program &listed : cases::programs()) {
        const std::string name(listed.name);
        std::vector<double> peaks;
        for (int i = 0; i < bench.repeats; ++i) {
            peaks.push_back(peak_kib(bench.program(name)));
        }
        if (median(peaks) > largest_kib) {
            largest_kib = median(peaks);
            largest = name;
        }
    }
    std::vector<double> ours_kib, peer_kib, limit_kib, peer_ratios, limit_ratios;
    for (int i = 0; i < bench.repeats; ++i) {
        ours_kib.push_back(peak_kib(bench.program(largest)));
        peer_kib.push_back(peak_kib("cat"));
        limit_kib.push_back(peak_kib(Bench::limit("exit-only")));
        peer_ratios.push_back(ours_kib.back() / peer_kib.back());
        limit_ratios.push_back(ours_kib.back() / limit_kib.back());
    }
    Row row{"peak memory", "the largest of every program's (`" + largest + "`)", "`cat`"};
    row.ours_median = fixed(median(ours_kib) / 1024, 2) + " MiB";
    row.peer_median = fixed(median(peer_kib) / 1024, 2) + " MiB";
    row.limit_median = fixed(median(limit_kib) / 1024, 2) + " MiB";
    const Spread peer_spread = spread(peer_ratios), limit_spread = spread(limit_ratios);
    judge(row, &peer_spread, {0.75}, &limit_spread, {1.3});
    std::fprintf(stderr, "pairs: peak memory done\n");
    return {row};
}

// The processor time spent on the hardest inputs alone: a run on them less a run on 1,
// which needs no work, set against the same for a program of nothing but the same
// divisions (bare-divisions), the faster of integer and floating division, all in turn;
// prime-check takes each number many times over in one run. A run of divisors takes one
// number, whose divisions take about as long as the start of a process moves from run to
// run, so that one turn's difference can be near zero or below it: its turns are more,
// and its ratios are taken over blocks of them, median against median.
struct Worst {
    std::string number;
    std::vector<double> ours, limit; // microseconds per number, one per trial
    std::size_t block = 1;           // turns to a ratio
};

// Processor time of one run of the command, in seconds.
double cpu(const Command &command) {
    run(command);
    return reaped_cpu_seconds();
}

// Of the inputs, the one whose median time is the largest.
Worst hardest(Bench &bench, const std::string &name, const std::vector<std::string> &numbers,
              const std::function<std::string(const std::string &)> &hard_input,
              const std::string &easy, int per_run, int trials, std::size_t block) {
    Worst worst;
    double worst_median = -1;
    const auto bare = [&](const char *division, const std::string &number) {
        return Command{
            {Bench::limit("bare-divisions"), name, division, number, std::to_string(per_run)},
            bench.nothing};
    };
    for (const std::string &number : numbers) {
        const std::string hard = hard_input(number);
        Worst trial{number, {}, {}, block};
        for (int i = 0; i < trials; ++i) {
            const double hard_run = cpu({{bench.program(name)}, hard});
            const double easy_run = cpu({{bench.program(name)}, easy});
            const double integer = cpu(bare("integer", number)) - cpu(bare("integer", "1"));
            const double floating = cpu(bare("floating", number)) - cpu(bare("floating", "1"));
            trial.ours.push_back((hard_run - easy_run) / per_run * 1e6);
            trial.limit.push_back(std::min(integer, floating) / per_run * 1e6);
        }
        if (median(trial.ours) > worst_median) {
            worst_median = median(trial.ours);
            worst = trial;
        }
    }
    return worst;
}

std::vector<Row> worst_case_compute(Bench &bench) {
    const int copies = 2000 / bench.scale;
    const auto repeated = [&](const std::string &name, const std::string &number,
                              std::size_t times) {
        std::vector<std::string> lines(times, number);
        lines.push_back("0");
        return bench.inputs.make(name, lines);
    };
    const Worst prime = hardest(
        bench, "prime-check",
        {"2147483647", "2147483629", "2147483587", "2147117569", "2146654199"},
        [&](const std::string &number) { return repeated("prime-" + number, number, copies); },
        repeated("prime-one", "1", copies), copies, bench.quick ? 11 : 51, 1);
    const Worst divisors = hardest(
        bench, "divisors", {"2147483647", "2147483646", "2147395600", "2095133040"},
        [&](const std::string &number) {
            return bench.inputs.make("divisors-" + number, {number});
        },
        bench.inputs.make("divisors-one", {"1"}), 1, bench.quick ? 21 : 201, 20);
    std::fprintf(stderr, "pairs: worst-case compute done\n");
    std::vector<Row> rows;
    for (const auto &[name, worst] : {std::pair{std::string("prime-check"), prime},
                                      std::pair{std::string("divisors"), divisors}}) {
        const std::size_t block = worst.block;
        std::vector<double> ratios;
        for (std::size_t i = 0; i + block <= worst.ours.size(); i += block) {
            const auto from = static_cast<std::ptrdiff_t>(i);
            const auto to = static_cast<std::ptrdiff_t>(i + block);
            ratios.push_back(median({worst.ours.begin() + from, worst.ours.begin() + to}) /
                             median({worst.limit.begin() + from, worst.limit.begin() + to}));
        }
        Row row{"worst-case compute", "`" + name + "`, hardest input (" + worst.number + ")", "-"};
        row.ours_median = fixed(median(worst.ours), 1) + " us";
        row.limit_median = fixed(median(worst.limit), 1) + " us";
        const Spread limit_spread = spread(ratios);
        judge(row, nullptr, {}, &limit_spread, {1.2});
        rows.push_back(row);
    }
    return rows;
}

// The pairs, by the name that picks one on the command line, in the order of the table.
const struct {
    const char *name;
    std::vector<Row> (*measure)(Bench &);
} pairs[] = {
    {"consecutive integers", consecutive_integers},
    {"multiples", multiples},
    {"prime verdicts", prime_verdicts},
    {"counting a range", counting_a_range},
    {"largest value", largest_value},
    {"bulk bytes", bulk_bytes},
    {"start and end", start_and_end},
    {"peak memory", peak_memory},
    {"worst-case compute", worst_case_compute},
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pairs PROGRAM_DIR [--quick] [PAIR...]\n");
        return 2;
    }
    Bench bench;
    bench.programs = argv[1];
    std::vector<std::string> only; // the pairs asked for by name, or all of them
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            bench.quick = true;
        } else {
            only.emplace_back(argv[i]);
        }
    }
    bench.scale = bench.quick ? 10 : 1;
    bench.repeats = bench.quick ? 3 : 9;
    std::vector<Row> rows;
    for (const auto &pair : pairs) {
        if (only.empty() || std::find(only.begin(), only.end(), pair.name) != only.end()) {
            const std::vector<Row> measured = pair.measure(bench);
            rows.insert(rows.end(), measured.begin(), measured.end());
        }
    }
    print(rows);
    return 0;
}
