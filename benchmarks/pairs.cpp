// The programs side by side with the standard tools that do the same job. Each pair runs
// its two sides in turn, several times, on the same seeded input, and every side's
// output is drained through a pipe, as in a user's pipeline. One table row
// per pair: the median of the per-run ratios, both sides' medians, the goal and whether
// it is met. It prints figures and asserts nothing; a side that fails stops it.
//
//     pairs PROGRAM_DIR [--quick] [PAIR...]
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace {

[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "pairs: %s\n", message.c_str());
    std::exit(1);
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

// A command and the file its standard input comes from.
struct Command {
    std::vector<std::string> arguments; // looked up in PATH unless it holds a slash
    std::string input;
};

pid_t spawn(const Command &command, int in, int out) {
    std::vector<char *> argv;
    for (const std::string &argument : command.arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        fail("cannot start " + command.arguments[0] + ": " + std::strerror(error));
    }
    return pid;
}

// Waits for the process; a status other than 0 stops the benchmark.
// The processor time, user and system, of the process reaped last.
double reaped_cpu_seconds = 0;

void reap(pid_t pid, const std::string &name) {
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            fail("wait: " + std::string(std::strerror(errno)));
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail(name + " did not end with status 0");
    }
    const auto seconds = [](const timeval &time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    reaped_cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the command `times` times over, its output drained through a pipe the way
// `| cat > /dev/null` would drain it, and takes the whole time. The benchmark reads the
// pipe itself, as cat does, so that neither side's time holds the start of a cat.
// The bytes drained from the last run are left in `drained_bytes`.
long long drained_bytes = 0;

double run(const Command &command, int times = 1) {
    static char drained[128 * 1024]; // cat's own block
    drained_bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
        const int in = open(command.input.c_str(), O_RDONLY | O_CLOEXEC);
        int pipe_ends[2];
        if (in < 0 || pipe2(pipe_ends, O_CLOEXEC) != 0) {
            fail("cannot open " + command.input);
        }
        const pid_t producer = spawn(command, in, pipe_ends[1]);
        close(in);
        close(pipe_ends[1]);
        for (;;) {
            const ssize_t count = read(pipe_ends[0], drained, sizeof drained);
            if (count == 0) {
                break;
            }
            if (count < 0 && errno != EINTR) {
                fail("cannot read the output of " + command.arguments[0]);
            }
            drained_bytes += count > 0 ? count : 0;
        }
        close(pipe_ends[0]);
        reap(producer, command.arguments[0]);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// The inputs, made from a fixed seed so that every run uses the same data.
class Inputs {
  public:
    Inputs() {
        const char *base = std::getenv("TMPDIR");
        folder_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pairs.XXXXXX";
        if (mkdtemp(folder_.data()) == nullptr) {
            fail("cannot make a folder for the inputs");
        }
    }
    Inputs(const Inputs &) = delete;
    Inputs &operator=(const Inputs &) = delete;
    ~Inputs() {
        for (const std::string &file : files_) {
            std::remove(file.c_str());
        }
        rmdir(folder_.c_str());
    }

    // A file of one line per call of `line` until it returns false.
    std::string make(const std::string &name, const std::function<bool(std::string &)> &line) {
        const std::string path = folder_ + "/" + name;
        files_.push_back(path);
        std::ofstream file(path, std::ios::binary);
        std::string text;
        while (line(text)) {
            text += '\n';
            file << text;
            text.clear();
        }
        if (!file.flush()) {
            fail("cannot write " + path);
        }
        return path;
    }

    std::string make(const std::string &name, const std::vector<std::string> &lines) {
        std::size_t next = 0;
        return make(name, [&](std::string &text) {
            if (next == lines.size()) {
                return false;
            }
            text = lines[next++];
            return true;
        });
    }

  private:
    std::string folder_;
    std::vector<std::string> files_;
};

std::string decimal(std::int64_t value) { return std::to_string(value); }

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The median of the samples with the smallest and the largest.
struct Spread {
    double median = 0, min = 0, max = 0;
};

Spread spread(const std::vector<double> &samples) {
    return {median(samples), *std::min_element(samples.begin(), samples.end()),
            *std::max_element(samples.begin(), samples.end())};
}

std::string ratio_text(const Spread &ratio) {
    return fixed(ratio.median, 3) + " (" + fixed(ratio.min, 3) + "-" + fixed(ratio.max, 3) + ")";
}

struct Row {
    Row(std::string pair_text, std::string ours_text, std::string peer_text)
        : pair(std::move(pair_text)), ours(std::move(ours_text)), peer(std::move(peer_text)) {}

    std::string pair, ours, peer;
    std::string peer_ratio = "-", limit_ratio = "-";
    std::string ours_median, peer_median = "-", limit_median = "-";
    std::string goal;
    bool met = true;
};

// A goal on one ratio, where the row has that ratio at all.
struct Goal {
    double most = 0; // 0: no goal
    std::string text(const std::string &of) const {
        return most > 0 ? "<= " + fixed(most, 2) + " of " + of : "";
    }
};

void judge(Row &row, const Spread *peer, Goal peer_goal, const Spread *limit, Goal limit_goal) {
    std::string goal;
    if (peer != nullptr) {
        row.peer_ratio = ratio_text(*peer);
        if (peer_goal.most > 0) {
            goal = peer_goal.text("peer");
            row.met = row.met && peer->median <= peer_goal.most;
        }
    }
    if (limit != nullptr) {
        row.limit_ratio = ratio_text(*limit);
        if (limit_goal.most > 0) {
            goal += (goal.empty() ? "" : ", ") + limit_goal.text("limit");
            row.met = row.met && limit->median <= limit_goal.most;
        }
    }
    row.goal = goal;
}

// Ours, the peer and the limit in turn, the order rotated every time so that each side
// takes every place; the ratios are taken within each turn.
Row compare(const std::string &pair, const std::string &ours_text, const Command &ours,
            const std::string &peer_text, const Command *peer, Goal peer_goal, const Command *limit,
            Goal limit_goal, int repeats, int times = 1) {
    std::vector<const Command *> sides = {&ours, peer, limit};
    std::vector<std::vector<double>> seconds(3);
    for (int i = 0; i < repeats; ++i) {
        for (int place = 0; place < 3; ++place) {
            const int side = (i + place) % 3;
            if (sides[side] != nullptr) {
                seconds[side].push_back(run(*sides[side], times));
            }
        }
    }
    std::vector<double> peer_ratios, limit_ratios;
    for (int i = 0; i < repeats; ++i) {
        if (peer != nullptr) {
            peer_ratios.push_back(seconds[0][i] / seconds[1][i]);
        }
        if (limit != nullptr) {
            limit_ratios.push_back(seconds[0][i] / seconds[2][i]);
        }
    }
    std::fprintf(stderr, "pairs: %s done\n", pair.c_str());
    Row row{pair, ours_text, peer_text};
    row.ours_median = fixed(median(seconds[0]), 3) + " s";
    if (peer != nullptr) {
        row.peer_median = fixed(median(seconds[1]), 3) + " s";
    }
    if (limit != nullptr) {
        row.limit_median = fixed(median(seconds[2]), 3) + " s";
    }
    const Spread peer_spread = peer != nullptr ? spread(peer_ratios) : Spread{};
    const Spread limit_spread = limit != nullptr ? spread(limit_ratios) : Spread{};
    judge(row, peer != nullptr ? &peer_spread : nullptr, peer_goal,
          limit != nullptr ? &limit_spread : nullptr, limit_goal);
    return row;
}

void print(const std::vector<Row> &rows) {
    std::printf("| row | ours | peer | ours / peer | ours / limit | ours | peer | limit | goal | "
                "met |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row &row : rows) {
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", row.pair.c_str(),
                    row.ours.c_str(), row.peer.c_str(), row.peer_ratio.c_str(),
                    row.limit_ratio.c_str(), row.ours_median.c_str(), row.peer_median.c_str(),
                    row.limit_median.c_str(), row.goal.c_str(), row.met ? "yes" : "no");
    }
}

// The Park-Miller generator: the same numbers from the same seed on every machine.
class Random {
  public:
    std::uint32_t next() { // in 1 .. 2^31 - 2
        state_ = static_cast<std::uint32_t>(std::uint64_t{state_} * 48271 % 2147483647);
        return state_;
    }

  private:
    std::uint32_t state_ = 20261221;
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pairs PROGRAM_DIR [--quick] [PAIR...]\n");
        return 2;
    }
    const std::string programs = argv[1];
    bool quick = false;
    std::vector<std::string> only; // the pairs asked for by name, or all of them
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else {
            only.emplace_back(argv[i]);
        }
    }
    const auto wanted = [&](const std::string &pair) {
        return only.empty() || std::find(only.begin(), only.end(), pair) != only.end();
    };
    const int scale = quick ? 10 : 1;
    const int repeats = quick ? 3 : 9;
    const auto program = [&](const std::string &name) { return programs + "/" + name; };
    const auto limit = [](const std::string &name) { return std::string(LIMIT_DIR) + "/" + name; };

    Inputs inputs;
    const std::string nothing = inputs.make("nothing", std::vector<std::string>{});
    // `count` lines made by `next`, then the stop value.
    const auto ended_list = [&inputs](const std::string &name, int count, const std::string &stop,
                                      const std::function<std::string()> &next) {
        int made = 0;
        return inputs.make(name, [&](std::string &line) {
            if (made > count) {
                return false;
            }
            line = made++ < count ? next() : stop;
            return true;
        });
    };
    std::vector<Row> rows;

    // The limit of a bulk row: as many bytes as ours wrote, from a prefilled buffer.
    const auto limit_of = [&](const Command &ours) {
        run(ours);
        return Command{{limit("limit-writer"), std::to_string(drained_bytes)}, nothing};
    };
    const Command exit_only{{limit("exit-only")}, nothing};

    if (wanted("consecutive integers")) {
        const std::int64_t last = 50'000'000 / scale;
        const std::string input = inputs.make("range", {"1", decimal(last)});
        const Command ours{{program("range-list")}, input};
        const Command peer{{"seq", "1", decimal(last)}, nothing};
        const Command limit = limit_of(ours);
        rows.push_back(compare("consecutive integers", "`range-list` 1 to " + decimal(last), ours,
                               "`seq 1 " + decimal(last) + "`", &peer, {0.25}, &limit, {1.4},
                               repeats));
    }
    if (wanted("multiples")) {
        const std::int64_t last = 150'000'000 / scale;
        const std::string input = inputs.make("multiples", {decimal(last)});
        const Command ours{{program("multiples-of-three")}, input};
        const Command peer{{"seq", "3", "3", decimal(last)}, nothing};
        const Command limit = limit_of(ours);
        rows.push_back(compare("multiples", "`multiples-of-three` up to " + decimal(last), ours,
                               "`seq 3 3 " + decimal(last) + "`", &peer, {0.40}, &limit, {1.5},
                               repeats));
    }
    if (wanted("prime verdicts")) {
        const int count = 1'000'000 / scale;
        Random random;
        std::vector<std::string> numbers;
        for (int i = 0; i < count; ++i) {
            numbers.push_back(decimal(random.next() + 1)); // 2 .. 2^31 - 1
        }
        const std::string peer_input = inputs.make("numbers", numbers);
        numbers.push_back("0");
        const std::string ours_input = inputs.make("numbers-then-zero", numbers);
        const Command peer{{"factor"}, peer_input};
        rows.push_back(compare(
            "prime verdicts", "`prime-check` over " + decimal(count) + " random numbers, then 0",
            {{program("prime-check")}, ours_input}, "`factor` over the same numbers", &peer, {0.30},
            nullptr, {}, repeats));
    }
    if (wanted("counting a range")) {
        const int count = 10'000'000 / scale;
        Random random;
        const std::string input = ended_list("doubles", count, "0", [&random] {
            // Thousandths from -1000 to 1000, never 0 before the end.
            std::int64_t thousandths = 0;
            while (thousandths == 0) {
                thousandths = std::int64_t{random.next() % 2'000'001} - 1'000'000;
            }
            return fixed(static_cast<double>(thousandths) / 1000, 3);
        });
        const Command peer{{"mawk", "$1==0{exit} $1>=100&&$1<=200{c++} END{print c+0}"}, input};
        rows.push_back(compare("counting a range",
                               "`count-in-range` over " + decimal(count) + " Doubles, then 0",
                               {{program("count-in-range")}, input}, "`mawk` on the same input",
                               &peer, {0.12}, nullptr, {}, repeats));
    }
    if (wanted("largest value")) {
        const int count = 10'000'000 / scale;
        Random random;
        const std::string input = ended_list("integers", count, "-999", [&random] {
            std::int64_t number = -999;
            while (number == -999) {
                number = std::int64_t{random.next()} - 1'073'741'824;
            }
            return decimal(number);
        });
        const Command peer{{"mawk", "$1==-999{exit} NR==1||$1>m{m=$1} END{print m}"}, input};
        rows.push_back(
            compare("largest value",
                    "`largest-until-sentinel` over " + decimal(count) + " Integers, then -999",
                    {{program("largest-until-sentinel")}, input}, "`mawk` keeping the maximum",
                    &peer, {0.15}, nullptr, {}, repeats));
    }
    if (wanted("bulk bytes")) {
        const std::int64_t rows_drawn = 20'000 / (quick ? 3 : 1);
        const std::int64_t bytes = rows_drawn * (rows_drawn + 1) / 2 + rows_drawn;
        const std::string input = inputs.make("triangle", {decimal(rows_drawn)});
        const Command ours{{program("star-triangle")}, input};
        const Command peer{{"head", "-c", decimal(bytes), "/dev/zero"}, nothing};
        const Command limit = limit_of(ours);
        rows.push_back(compare("bulk bytes",
                               "`star-triangle` with " + decimal(rows_drawn) + " rows (" +
                                   fixed(static_cast<double>(bytes) / (1 << 20), 0) + " MiB)",
                               ours, "`head -c " + decimal(bytes) + " /dev/zero`", &peer, {1.1},
                               &limit, {1.6}, repeats));
    }
    if (wanted("start and end")) {
        const int times = 200 / scale;
        const std::string input = inputs.make("seven-five", {"7 5"});
        const Command peer{{"cat"}, input};
        const Command limit{exit_only.arguments, input};
        rows.push_back(compare("start and end",
                               "`sum-two` answering `7 5`, " + decimal(times) + " runs",
                               {{program("sum-two")}, input},
                               "`cat` copying the same input, " + decimal(times) + " runs", &peer,
                               {0.55}, &limit, {1.3}, repeats, times));
    }
    if (wanted("peak memory")) {
        // Every program on one input that takes each of them to its normal end. The peak
        // is the time tool's: a process started from this one would count its memory too.
        std::vector<std::string> answers(25, "5");
        answers.insert(answers.end(), {"0", "-999", "5"});
        const std::string input = inputs.make("answers", answers);
        const std::string peak_file = inputs.make("peak", std::vector<std::string>{});
        const auto peak_kib = [&](const std::string &path) {
            run({{"/usr/bin/time", "-f", "%M", "-o", peak_file, path}, input});
            std::ifstream file(peak_file);
            long kib = 0;
            if (!(file >> kib)) {
                fail("no peak memory for " + path);
            }
            return static_cast<double>(kib);
        };
        // The figure moves by a few pages from one run to the next: the largest program
        // is the one with the largest median, which is then set against the others.
        std::ifstream list(std::string(PROGRAM_LIST));
        double largest_kib = 0;
        std::string largest;
        for (std::string line; std::getline(list, line);) {
            if (line.empty() || line[0] < 'a' || line[0] > 'z') {
                continue;
            }
            const std::string name = line.substr(0, line.find_first_of(" \t"));
            std::vector<double> peaks;
            for (int i = 0; i < repeats; ++i) {
                peaks.push_back(peak_kib(program(name)));
            }
            if (median(peaks) > largest_kib) {
                largest_kib = median(peaks);
                largest = name;
            }
        }
        std::vector<double> ours_kib, peer_kib, limit_kib, peer_ratios, limit_ratios;
        for (int i = 0; i < repeats; ++i) {
            ours_kib.push_back(peak_kib(program(largest)));
            peer_kib.push_back(peak_kib("cat"));
            limit_kib.push_back(peak_kib(limit("exit-only")));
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
        rows.push_back(row);
    }
    if (wanted("worst-case compute")) {
        // The processor time spent on the hardest inputs alone: a run on them less a run
        // on 1, which needs no work, set against the same for a program of nothing but
        // the same divisions (bare-divisions), the faster of integer and floating
        // division, all in turn; prime-check takes each number many times over in one run.
        // A run of divisors takes one number, whose divisions take about as long as the
        // start of a process moves from run to run, so that one turn's difference can be
        // near zero or below it: its turns are more, and its ratios are taken over blocks
        // of them, median against median.
        const int copies = 2000 / scale;
        const auto repeated = [&](const std::string &name, const std::string &number,
                                  std::size_t times) {
            std::vector<std::string> lines(times, number);
            lines.push_back("0");
            return inputs.make(name, lines);
        };
        struct Worst {
            std::string number;
            std::vector<double> ours, limit; // microseconds per number, one per trial
            std::size_t block = 1;           // turns to a ratio
        };
        // Processor time of one run of the command, in seconds.
        const auto cpu = [](const Command &command) {
            run(command);
            return reaped_cpu_seconds;
        };
        // Of the inputs, the one whose median time is the largest.
        const auto hardest = [&](const std::string &name, const std::vector<std::string> &numbers,
                                 const auto &hard_input, const std::string &easy, int per_run,
                                 int trials, std::size_t block) {
            Worst worst;
            double worst_median = -1;
            const auto bare = [&](const char *division, const std::string &number) {
                return Command{
                    {limit("bare-divisions"), name, division, number, std::to_string(per_run)},
                    nothing};
            };
            for (const std::string &number : numbers) {
                const std::string hard = hard_input(number);
                Worst trial{number, {}, {}, block};
                for (int i = 0; i < trials; ++i) {
                    const double hard_run = cpu({{program(name)}, hard});
                    const double easy_run = cpu({{program(name)}, easy});
                    const double integer = cpu(bare("integer", number)) - cpu(bare("integer", "1"));
                    const double floating =
                        cpu(bare("floating", number)) - cpu(bare("floating", "1"));
                    trial.ours.push_back((hard_run - easy_run) / per_run * 1e6);
                    trial.limit.push_back(std::min(integer, floating) / per_run * 1e6);
                }
                if (median(trial.ours) > worst_median) {
                    worst_median = median(trial.ours);
                    worst = trial;
                }
            }
            return worst;
        };
        const Worst prime = hardest(
            "prime-check", {"2147483647", "2147483629", "2147483587", "2147117569", "2146654199"},
            [&](const std::string &number) { return repeated("prime-" + number, number, copies); },
            repeated("prime-one", "1", copies), copies, quick ? 11 : 51, 1);
        const Worst divisors = hardest(
            "divisors", {"2147483647", "2147483646", "2147395600", "2095133040"},
            [&](const std::string &number) { return inputs.make("divisors-" + number, {number}); },
            inputs.make("divisors-one", {"1"}), 1, quick ? 21 : 201, 20);
        std::fprintf(stderr, "pairs: worst-case compute done\n");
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
            Row row{"worst-case compute", "`" + name + "`, hardest input (" + worst.number + ")",
                    "-"};
            row.ours_median = fixed(median(worst.ours), 1) + " us";
            row.limit_median = fixed(median(worst.limit), 1) + " us";
            const Spread limit_spread = spread(ratios);
            judge(row, nullptr, {}, &limit_spread, {1.2});
            rows.push_back(row);
        }
    }
    print(rows);
    return 0;
}
