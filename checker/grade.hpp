// One learner's version held to every case of a program: the table's cases, then
// generated answers, each made when it runs and dropped after it.
#pragma once

#include "answers.hpp"
#include "process.hpp"
#include "report.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace checker {

struct Settings {
    bool all = false; // also the table's cases of answers a person would not type
    int generated = 50;
    std::uint64_t seed = 1;
    std::chrono::milliseconds limit{5000}; // the version's, for each case
    std::size_t output_bound = std::size_t{64} * 1024 * 1024;
    std::string own; // the project's own program, which writes the generated dialogues
    // Each difference's line also as a terminal shows it, with the answers echoed: the
    // project's program is run once more for that, a few times per failed case.
    bool screen_lines = true;
};

struct Graded {
    std::string name;
    Verdict verdict; // its rule set where the case passed by the exercise's own verdict
};

struct Grade {
    std::vector<Graded> cases; // in the order they ran
    std::size_t passed = 0;
    Difference first = Difference::none; // of the first case that failed
    // Why the checking stopped before the end (the version or the project's program
    // could not start, or the project's program failed), in words; empty when it ran
    // every case.
    std::string error;
};

// What `each` is told after each case, while the version's outcome is at hand.
using CaseSeen =
    std::function<void(const Case &expected, const process::Outcome &received, const Verdict &)>;

Grade grade(const Program &program, const Settings &settings,
            const std::vector<std::string> &command, const CaseSeen &each = {});

} // namespace checker
