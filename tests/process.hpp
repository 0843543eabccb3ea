// Runs a built program as a child process with piped standard input, and collects
// what it writes and how it ends.
//
// The runner is a host program; the programs it runs may be built for another system.
// Three environment variables say where they are and how to start them:
//   CONSOLE_PROGRAM_DIR     the folder of the built programs (default: this build's own)
//   CONSOLE_PROGRAM_SUFFIX  appended to a program's name to make its file name, as ".exe"
//                           (default: none)
//   CONSOLE_LAUNCHER        a command prefix, words separated by blanks, that starts a
//                           program: it is run with the program's path as its last
//                           argument, as "wine64" or "qemu-aarch64" (default: none, the
//                           program is run directly)
// A launcher may be a script that takes the path, or only the name at its end.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The path of a built program, by its name.
std::string program_path(std::string_view name);

// The command line that starts a built program: the launcher's words, then its path.
std::vector<std::string> program_command(std::string_view name);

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
    int input_fd = -1;                      // standard input comes from here instead when set
    long long file_size_limit = -1;         // bytes a file may grow to (ulimit -f); -1: none
};

// Under wine, a launch that ends with status 1 having written nothing at all: wine
// now and then fails to start a program that way. Every program writes before it ends.
bool failed_launch(const Outcome &outcome);

// A launch that does not end within its limit is killed and run once more, saying so
// on standard output: an emulator now and then stalls while starting a program. So is a
// failed launch, when both streams were collected. Only the second outcome counts;
// wrong bytes are never run again.
Outcome run(const Launch &launch);

// Shorthand for the usual case.
Outcome run(std::string_view program, std::string_view input);

} // namespace testing_support
