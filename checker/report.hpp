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

// A verdict the project mends on purpose (docs/behaviour.md), which a version may give
// as the exercise's own text has it.
struct Mended {
    const char *name;     // for a script: "primos-abaixo-de-2", "trinta-por-cento"
    const char *followed; // the exercise's rule, in words
    const char *instead;  // what the project does instead
};

struct Verdict {
    Difference kind = Difference::none;
    std::size_t offset = 0;          // the first differing byte of the expected dialogue
    std::size_t received_offset = 0; // the same place of the received one
    std::size_t line = 0;            // the line and column of that expected byte, from 1
    std::size_t column = 0;
    std::size_t screen_line = 0;  // its line on a terminal, every answer echoed; 0: unknown
    double busy_seconds = -1;     // processor time the version used, where it is known
    const Mended *rule = nullptr; // held to the exercise's own verdict instead
};

Verdict judge(const Case &expected, const process::Outcome &received);

struct Style {
    bool colour = false;
    double timeout_seconds = 5;
    std::size_t output_bound = 0;
};

// The report of a case that failed, for a person; nothing for one that passed.
std::string report(const Case &expected, const process::Outcome &received, const Verdict &verdict,
                   const Style &style);

// The same in its parts: the case's name, what differs and where, its answers, and the
// lines that show it. The headline and the details are the same text in every case
// that fails the same way.
struct Block {
    std::string title;
    std::string headline;
    std::string answers;
    std::string details;
};
Block report_block(const Case &expected, const process::Outcome &received, const Verdict &verdict,
                   const Style &style);

std::string json(const std::string &program, const Case &expected, const process::Outcome &received,
                 const Verdict &verdict);

} // namespace checker
