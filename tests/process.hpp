// Runs a built program as a child process with piped standard input, and collects
// what it writes and how it ends.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace testing_support {

// The path of a built program, by its name.
std::string program_path(std::string_view name);

struct Outcome {
    std::string output; // standard output
    std::string error;  // standard error
    int status = -1;    // exit status, or -1 when ended by a signal
    int signal = 0;     // the signal that ended it, or 0
    bool timed_out = false;
};

struct Launch {
    std::string program;                    // a name from program_path
    std::string input;                      // written to standard input, which is then closed
    int output_fd = -1;                     // standard output goes here instead of a pipe when set
    std::chrono::milliseconds limit{10000}; // killed after this long (a hang guard)
};

Outcome run(const Launch &launch);

// Shorthand for the usual case.
Outcome run(std::string_view program, std::string_view input);

} // namespace testing_support
