// The helpers a class's check starts beside each other, one file per system: a
// compiler, or the checker itself for one learner's version. Each has no input and
// writes into two files; the caller polls it, and ends it when its time is up. They are
// the checker's own commands, not a learner's code: the checker it starts confines the
// version, as it does for one version alone.
#pragma once

#include <string>
#include <vector>

namespace checker::jobs {

class Job {
  public:
    // Starts the command with an empty standard input, its standard output and error
    // into the two files; start_error() says why it did not start, if it did not.
    Job(const std::vector<std::string> &command, const std::string &output_file,
        const std::string &error_file);
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;
    Job(Job &&other) noexcept;
    Job &operator=(Job &&) = delete;
    ~Job(); // ends what still runs

    const std::string &start_error() const { return start_error_; }

    // Whether it has ended, and then its exit status, or -1 when something ended it.
    bool ended(int *status);

    // Asks it to end, with all it started (a checker first ends its version); `now`
    // ends it at once.
    void end(bool now);

  private:
    std::string start_error_;
    long long process_ = -1; // its process id, or its handle on Windows
    long long group_ = 0;    // nothing on POSIX, where its group is its id; its job on Windows
    bool reaped_ = false;
};

// Whether standard error is a terminal, where a line of progress shows.
bool error_terminal();

// Whether a file found in a class's folder is a program of this system by itself.
bool runs_by_itself(const std::string &file);

// How this system starts a Python script (python3, or python on Windows), and the names
// of its usual C and C++ compilers, where the environment's CC and CXX name none.
const char *python();
const char *c_compiler();
const char *cpp_compiler();

// The name of an executable file made by a compiler here, from its stem.
std::string executable_name(const std::string &stem);

} // namespace checker::jobs
