// What the pairs are measured with: a command run as a side, its input from a file and
// its output drained through a pipe, timed; the seeded inputs; and the table of rows,
// each ratio with its spread and its goal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace measure {

// Says what failed, and stops the benchmark: a side that fails has no figure.
[[noreturn]] void fail(const std::string &message);

double median(std::vector<double> samples);

// A command and the file its standard input comes from.
struct Command {
    std::vector<std::string> arguments; // looked up in PATH unless it holds a slash
    std::string input;
};

// Runs the command `times` times over, its output drained through a pipe the way
// `| cat > /dev/null` would drain it, and takes the whole time in seconds. The benchmark
// reads the pipe itself, as cat does, so that neither side's time holds the start of a
// cat. A status other than 0 stops the benchmark.
double run(const Command &command, int times = 1);
// The bytes that the last run drained, and the processor time, user and system, of the
// process reaped last.
long long drained_bytes();
double reaped_cpu_seconds();

// The inputs, made from a fixed seed so that every run uses the same data, in a folder
// of their own that goes with them.
class Inputs {
  public:
    Inputs();
    Inputs(const Inputs &) = delete;
    Inputs &operator=(const Inputs &) = delete;
    ~Inputs();

    // A file of one line per call of `line` until it returns false.
    std::string make(const std::string &name, const std::function<bool(std::string &)> &line);
    std::string make(const std::string &name, const std::vector<std::string> &lines);

  private:
    std::string folder_;
    std::vector<std::string> files_;
};

std::string decimal(std::int64_t value);
std::string fixed(double value, int decimals);

// The median of the samples with the smallest and the largest.
struct Spread {
    double median = 0, min = 0, max = 0;
};

Spread spread(const std::vector<double> &samples);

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

// The ratios and goals of the row, and whether they are met; a side the row lacks is null.
void judge(Row &row, const Spread *peer, Goal peer_goal, const Spread *limit, Goal limit_goal);

// Ours, the peer and the limit in turn, the order rotated every time so that each side
// takes every place; the ratios are taken within each turn.
Row compare(const std::string &pair, const std::string &ours_text, const Command &ours,
            const std::string &peer_text, const Command *peer, Goal peer_goal, const Command *limit,
            Goal limit_goal, int repeats, int times = 1);

// The rows as a Markdown table.
void print(const std::vector<Row> &rows);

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

} // namespace measure
