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
#include <sys/wait.h>
#include <unistd.h>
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
void reap(pid_t pid, const std::string &name) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            fail("wait: " + std::string(std::strerror(errno)));
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail(name + " did not end with status 0");
    }
}

// Runs the command `times` times over, its output drained through a pipe the way
// `| cat > /dev/null` would drain it, and takes the whole time. The benchmark reads the
// pipe itself, as cat does, so that neither side's time holds the start of a cat.
double run(const Command &command, int times = 1) {
    static char drained[128 * 1024]; // cat's own block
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

struct Row {
    std::string pair, ours, theirs;
    std::string ratio = "-", ours_median, theirs_median = "-";
    std::string goal;
    bool met = false;
};

// Both sides in turn, the order swapped every time so that neither always goes first.
Row compare(const std::string &pair, const std::string &ours_text, const Command &ours,
            const std::string &theirs_text, const Command &theirs, double goal, int repeats,
            int times = 1) {
    std::vector<double> ratios, ours_seconds, theirs_seconds;
    for (int i = 0; i < repeats; ++i) {
        double ours_run = 0, theirs_run = 0;
        if (i % 2 == 0) {
            ours_run = run(ours, times);
            theirs_run = run(theirs, times);
        } else {
            theirs_run = run(theirs, times);
            ours_run = run(ours, times);
        }
        ratios.push_back(ours_run / theirs_run);
        ours_seconds.push_back(ours_run);
        theirs_seconds.push_back(theirs_run);
    }
    const double ratio = median(ratios);
    std::fprintf(stderr, "pairs: %s done\n", pair.c_str());
    return {pair,
            ours_text,
            theirs_text,
            fixed(ratio, 3),
            fixed(median(ours_seconds), 3) + " s",
            fixed(median(theirs_seconds), 3) + " s",
            "<= " + fixed(goal, 2),
            ratio <= goal};
}

void print(const std::vector<Row> &rows) {
    std::printf("| pair | ours | theirs | ours / theirs | ours, median | theirs, median | goal | "
                "met |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const Row &row : rows) {
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", row.pair.c_str(),
                    row.ours.c_str(), row.theirs.c_str(), row.ratio.c_str(),
                    row.ours_median.c_str(), row.theirs_median.c_str(), row.goal.c_str(),
                    row.met ? "yes" : "no");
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

    if (wanted("consecutive integers")) {
        const std::int64_t last = 50'000'000 / scale;
        const std::string input = inputs.make("range", {"1", decimal(last)});
        rows.push_back(compare("consecutive integers", "`range-list` 1 to " + decimal(last),
                               {{program("range-list")}, input}, "`seq 1 " + decimal(last) + "`",
                               {{"seq", "1", decimal(last)}, nothing}, 0.4, repeats));
    }
    if (wanted("multiples")) {
        const std::int64_t last = 150'000'000 / scale;
        const std::string input = inputs.make("multiples", {decimal(last)});
        rows.push_back(compare("multiples", "`multiples-of-three` up to " + decimal(last),
                               {{program("multiples-of-three")}, input},
                               "`seq 3 3 " + decimal(last) + "`",
                               {{"seq", "3", "3", decimal(last)}, nothing}, 0.45, repeats));
    }
    if (wanted("prime verdicts")) {
        const int count = 1'000'000 / scale;
        Random random;
        std::vector<std::string> numbers;
        for (int i = 0; i < count; ++i) {
            numbers.push_back(decimal(random.next() + 1)); // 2 .. 2^31 - 1
        }
        const std::string theirs_input = inputs.make("numbers", numbers);
        numbers.push_back("0");
        const std::string ours_input = inputs.make("numbers-then-zero", numbers);
        rows.push_back(compare(
            "prime verdicts", "`prime-check` over " + decimal(count) + " random numbers, then 0",
            {{program("prime-check")}, ours_input}, "`factor` over the same numbers",
            {{"factor"}, theirs_input}, 0.4, repeats));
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
        rows.push_back(compare(
            "counting a range", "`count-in-range` over " + decimal(count) + " Doubles, then 0",
            {{program("count-in-range")}, input}, "`mawk` on the same input",
            {{"mawk", "$1==0{exit} $1>=100&&$1<=200{c++} END{print c+0}"}, input}, 0.15, repeats));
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
        rows.push_back(compare(
            "largest value",
            "`largest-until-sentinel` over " + decimal(count) + " Integers, then -999",
            {{program("largest-until-sentinel")}, input}, "`mawk` keeping the maximum",
            {{"mawk", "$1==-999{exit} NR==1||$1>m{m=$1} END{print m}"}, input}, 0.2, repeats));
    }
    if (wanted("bulk bytes")) {
        const std::int64_t rows_drawn = 20'000 / (quick ? 3 : 1);
        const std::int64_t bytes = rows_drawn * (rows_drawn + 1) / 2 + rows_drawn;
        const std::string input = inputs.make("triangle", {decimal(rows_drawn)});
        rows.push_back(compare(
            "bulk bytes",
            "`star-triangle` with " + decimal(rows_drawn) + " rows (" +
                fixed(static_cast<double>(bytes) / (1 << 20), 0) + " MiB)",
            {{program("star-triangle")}, input}, "`head -c " + decimal(bytes) + " /dev/zero`",
            {{"head", "-c", decimal(bytes), "/dev/zero"}, nothing}, 1.5, repeats));
    }
    if (wanted("start and end")) {
        const int times = 200 / scale;
        const std::string input = inputs.make("seven-five", {"7 5"});
        rows.push_back(compare("start and end",
                               "`sum-two` answering `7 5`, " + decimal(times) + " runs",
                               {{program("sum-two")}, input},
                               "`cat` copying the same input, " + decimal(times) + " runs",
                               {{"cat"}, input}, 0.8, repeats, times));
    }
    if (wanted("peak memory")) {
        // Every program on one input that takes each of them to its normal end. The peak
        // is the time tool's: a process started from this one would count its memory too.
        std::vector<std::string> answers(25, "5");
        answers.insert(answers.end(), {"0", "-999", "5"});
        const std::string input = inputs.make("answers", answers);
        const std::string peak_file = inputs.make("peak", std::vector<std::string>{});
        // The figure moves by a few pages from one run to the next: the median of five.
        const auto peak_kib = [&](const std::string &path) {
            std::vector<double> peaks;
            for (int i = 0; i < 5; ++i) {
                run({{"/usr/bin/time", "-f", "%M", "-o", peak_file, path}, input});
                std::ifstream file(peak_file);
                long kib = 0;
                if (!(file >> kib)) {
                    fail("no peak memory for " + path);
                }
                peaks.push_back(static_cast<double>(kib));
            }
            return static_cast<long>(median(peaks));
        };
        std::ifstream list(std::string(PROGRAM_LIST));
        long ours_kib = 0;
        std::string largest;
        for (std::string line; std::getline(list, line);) {
            if (line.empty() || line[0] < 'a' || line[0] > 'z') {
                continue;
            }
            const std::string name = line.substr(0, line.find_first_of(" \t"));
            const long kib = peak_kib(program(name));
            if (kib > ours_kib) {
                ours_kib = kib;
                largest = name;
            }
        }
        const long theirs_kib = peak_kib("cat");
        const double ratio = static_cast<double>(ours_kib) / static_cast<double>(theirs_kib);
        rows.push_back({"peak memory", "the largest of every program's (`" + largest + "`)",
                        "`cat`", fixed(ratio, 3), fixed(ours_kib / 1024.0, 2) + " MiB",
                        fixed(theirs_kib / 1024.0, 2) + " MiB", "<= 0.80", ratio <= 0.8});
    }
    if (wanted("worst-case compute")) {
        // The time spent on the hardest inputs alone: a run on them set against a run on
        // 1, which needs no work, in turn; prime-check takes each number many times over.
        const int copies = 2000 / scale;
        const int trials = quick ? 11 : 51;
        const auto repeated = [&](const std::string &name, const std::string &number,
                                  std::size_t times) {
            std::vector<std::string> lines(times, number);
            lines.push_back("0");
            return inputs.make(name, lines);
        };
        const auto per_number = [&](const std::string &name, const std::string &hard,
                                    const std::string &easy, int numbers) {
            std::vector<double> hard_seconds, easy_seconds;
            for (int i = 0; i < trials; ++i) {
                hard_seconds.push_back(run({{program(name)}, hard}));
                easy_seconds.push_back(run({{program(name)}, easy}));
            }
            return (median(hard_seconds) - median(easy_seconds)) / numbers * 1e6;
        };
        double prime_us = 0, divisors_us = 0;
        const std::string one = repeated("prime-one", "1", copies);
        for (const char *number :
             {"2147483647", "2147483629", "2147483587", "2147117569", "2146654199"}) {
            const std::string hard = repeated(std::string("prime-") + number, number, copies);
            prime_us = std::max(prime_us, per_number("prime-check", hard, one, copies));
        }
        const std::string divisors_one = inputs.make("divisors-one", {"1"});
        for (const char *number : {"2147483647", "2147483646", "2147395600", "2095133040"}) {
            const std::string hard = inputs.make(std::string("divisors-") + number, {number});
            divisors_us = std::max(divisors_us, per_number("divisors", hard, divisors_one, 1));
        }
        std::fprintf(stderr, "pairs: worst-case compute done\n");
        rows.push_back({"worst-case compute", "`prime-check`, hardest of five 32-bit inputs", "-",
                        "-", fixed(prime_us, 1) + " us", "-", "< 20 us", prime_us < 20});
        rows.push_back({"worst-case compute", "`divisors`, hardest of four 32-bit inputs", "-", "-",
                        fixed(divisors_us, 1) + " us", "-", "< 200 us", divisors_us < 200});
    }
    print(rows);
    return 0;
}
