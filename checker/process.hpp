// What the checker needs from the system, one file per system: start a command with
// its answers piped in, collect what it writes within a time and a size, and end it
// with every process it started.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace checker::process {

struct Outcome {
    bool started = false;
    std::string start_error;     // why the command could not start, in words
    std::string output;          // standard output, at most the bound
    std::string error;           // standard error, its start only
    int status = -1;             // exit status, when it ended by itself
    int signal = 0;              // the signal that ended it (POSIX)
    unsigned long exception = 0; // the exception that ended it (Windows)
    bool timed_out = false;      // still running at the time limit
    bool output_cut = false;     // wrote more than the bound
};

// Whose command it is: a learner's version runs confined (docs/checker.md says how), the
// project's own program, which writes the expected dialogues, as it is.
enum class Author { learner, project };

// Runs the command with the input on its standard input, then the end of input; no
// terminal is reachable from it. At the limit, or once the output passes the bound,
// the command and everything it started are ended. Safe to call from several threads
// at once, one command each.
Outcome run(const std::vector<std::string> &command, const std::string &input,
            std::chrono::milliseconds limit, std::size_t output_bound,
            Author author = Author::learner);

// The folder of the running checker, where the project's own programs lie beside it.
std::string own_folder(const char *argv0);

// The file name of a project program in that folder.
std::string program_file(const std::string &folder, const std::string &name);

// Whether standard output is a terminal that shows colour.
bool colour_terminal();

} // namespace checker::process
