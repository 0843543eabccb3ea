/*
 * Times commands as child processes and turns the times into table rows. For each turn, compare
 * calls run on every side present; run spawns the command, drains its pipe to the end, then reaps
 * it. The byte count and processor time stay in two variables shared by the whole namespace, so
 * drained_bytes and reaped_cpu_seconds must be called before another run overwrites them. Ratios
 * pass through spread and judge into a Row, which print writes to standard output, while progress
 * and errors go to standard error.
 */
#include "measure.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace measure {

namespace {

// The caller keeps ownership of both descriptors. The copies that dup2 makes in the child lack
// close-on-exec, so they survive the exec while the originals, opened by run with O_CLOEXEC, do
// not.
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
    // The error number is the return value, so strerror takes that and not errno.
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        fail("cannot start " + command.arguments[0] + ": " + std::strerror(error));
    }
    return pid;
}

// Overwritten by each reap, not summed: after a run with times = 200 it holds the last process
// alone.
double reaped_cpu = 0;

void reap(pid_t pid, const std::string &name) {
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would add up all those reaped
    // so far.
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
    reaped_cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Summed over the repeats of one run: three repeats of 10 bytes leave 30.
long long drained_total = 0;

std::string ratio_text(const Spread &ratio) {
    return fixed(ratio.median, 3) + " (" + fixed(ratio.min, 3) + "-" + fixed(ratio.max, 3) + ")";
}

} // namespace

[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "pairs: %s\n", message.c_str());
    std::exit(1);
}

// Sorts its own copy, so the caller's samples keep their turn order. Needs at least one sample.
// For 4, 1, 3, 2 the middle index is 2 and the result (2 + 3) / 2 = 2.5.
double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

double run(const Command &command, int times) {
    static char drained[128 * 1024]; // cat's own block
    drained_total = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
        const int in = open(command.input.c_str(), O_RDONLY | O_CLOEXEC);
        int pipe_ends[2];
        if (in < 0 || pipe2(pipe_ends, O_CLOEXEC) != 0) {
            fail("cannot open " + command.input);
        }
        const pid_t producer = spawn(command, in, pipe_ends[1]);
        close(in);
        // read reports the end only when no write end is left open, so keeping this one would make
        // the loop below wait forever.
        close(pipe_ends[1]);
        for (;;) {
            const ssize_t count = read(pipe_ends[0], drained, sizeof drained);
            if (count == 0) {
                break;
            }
            if (count < 0 && errno != EINTR) {
                fail("cannot read the output of " + command.arguments[0]);
            }
            drained_total += count > 0 ? count : 0;
        }
        close(pipe_ends[0]);
        // Reaped only after draining: a child with more output than the pipe holds blocks in
        // write, and waiting for it first would never end.
        reap(producer, command.arguments[0]);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

long long drained_bytes() { return drained_total; }
double reaped_cpu_seconds() { return reaped_cpu; }

Inputs::Inputs() {
    const char *base = std::getenv("TMPDIR");
    folder_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pairs.XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so folder_ then holds the real name.
    if (mkdtemp(folder_.data()) == nullptr) {
        fail("cannot make a folder for the inputs");
    }
}
Inputs::~Inputs() {
    for (const std::string &file : files_) {
        std::remove(file.c_str());
    }
    // rmdir takes only an empty folder, hence the files go first.
    rmdir(folder_.c_str());
}

std::string Inputs::make(const std::string &name, const std::function<bool(std::string &)> &line) {
    const std::string path = folder_ + "/" + name;
    files_.push_back(path);
    std::ofstream file(path, std::ios::binary);
    std::string text;
    while (line(text)) {
        text += '\n';
        file << text;
        text.clear();
    }
    // Buffered data may fail only when written out, so the check comes after the flush.
    if (!file.flush()) {
        fail("cannot write " + path);
    }
    return path;
}

std::string Inputs::make(const std::string &name, const std::vector<std::string> &lines) {
    std::size_t next = 0;
    // next lives outside the lambda and counts across its calls; no lines give an empty file.
    return make(name, [&](std::string &text) {
        if (next == lines.size()) {
            return false;
        }
        text = lines[next++];
        return true;
    });
}

std::string decimal(std::int64_t value) { return std::to_string(value); }

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

Spread spread(const std::vector<double> &samples) {
    return {median(samples), *std::min_element(samples.begin(), samples.end()),
            *std::max_element(samples.begin(), samples.end())};
}

// A ratio without a goal is shown but leaves met alone. Goals of 0.25 and 1.4 read "<= 0.25 of
// peer, <= 1.40 of limit", and both must hold; the unrounded medians are compared.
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

Row compare(const std::string &pair, const std::string &ours_text, const Command &ours,
            const std::string &peer_text, const Command *peer, Goal peer_goal, const Command *limit,
            Goal limit_goal, int repeats, int times) {
    std::vector<const Command *> sides = {&ours, peer, limit};
    std::vector<std::vector<double>> seconds(3);
    for (int i = 0; i < repeats; ++i) {
        for (int place = 0; place < 3; ++place) {
            // Turn 0 runs sides 0, 1, 2, turn 1 runs 1, 2, 0 and turn 2 runs 2, 0, 1.
            const int side = (i + place) % 3;
            if (sides[side] != nullptr) {
                seconds[side].push_back(run(*sides[side], times));
            }
        }
    }
    std::vector<double> peer_ratios, limit_ratios;
    for (int i = 0; i < repeats; ++i) {
        if (peer != nullptr) {
            // Index i is the same turn on both sides, so a slow spell of the machine tends to
            // cancel out: 2 s against 8 s gives 0.25.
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

// A row without goals prints "yes", since met starts out true.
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

} // namespace measure
