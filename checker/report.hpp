// What a case's run shows against the dialogue it must write, and the report of it for
// a person (in the dialogue's language) or for a grader's script (one JSON object).
#pragma once

#include "process.hpp"

#include <cstddef>
#include <string>

namespace checker {

struct Case {
    std::string name;   // the table's suite and case, or the generated case's number
    std::string input;  // the answers typed
    std::string output; // the dialogue it must write
    int status = 0;
};

enum class Difference {
    none,      // the case passed
    text,      // a different text
    number,    // a different number
    missing,   // the output stops short
    extra,     // more output after the end
    status,    // the right dialogue, another exit status
    not_ended, // still running at the time limit
    crashed,   // ended by a signal or an exception
    endless,   // wrote more than the bound
};

struct Verdict {
    Difference kind = Difference::none;
    std::size_t offset = 0; // the first differing byte
    std::size_t line = 0;   // its line and column, from 1
    std::size_t column = 0;
};

Verdict judge(const Case &expected, const process::Outcome &received);

struct Style {
    bool colour = false;
    double timeout_seconds = 5;
    std::size_t output_bound = 0;
};

std::string report(const Case &expected, const process::Outcome &received, const Verdict &verdict,
                   const Style &style);

std::string json(const std::string &program, const Case &expected, const process::Outcome &received,
                 const Verdict &verdict);

} // namespace checker
