// How a learner's version is held on Linux, for process-posix.cpp: under a keeper of
// the checker's own that reaps and ends every process the case starts, and within it
// under bubblewrap where that may confine (a PID namespace that everything the version
// starts dies with, no network, nothing writable but a private /tmp), else in a fresh
// working folder. Both put limits on processes, file size, processor time and memory,
// and guard the checker against the signals of what it runs. docs/checker.md says what
// this covers and what not.
#pragma once

#include "process.hpp"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace checker::process::confinement {

// The ends of the pipes that become the command's standard streams, and the one on
// which the reason why it could not start comes back.
struct Streams {
    int in = -1;
    int out = -1;
    int err = -1;
    int report = -1;
};

// A case under way: the checker's child to wait for, and how to end it.
struct Case {
    pid_t child = -1;
    bool reaped = false;
    bool sandboxed = false; // under bubblewrap
    bool kept = false;      // the child is a keeper, which reports the command's end on link
    int link = -1;          // the keeper's socket; closing it ends the case
    int slot = -1;          // its place among the cases a signal to the checker ends
    int exited = -1;        // a pidfd that turns readable when the child ends, or -1
    std::string folder;     // the fresh working folder, removed at the end
};

// The command's end, as waitpid gives it, once known.
struct End {
    bool known = false;
    int wait_status = 0;
};

// The file that a command's first word runs, found as a shell finds it; empty, with the
// error's number, if there is none.
std::string find_program(const std::string &name, int &error);

// Starts the command (its first word resolved to the file to run), confined for a
// learner, as it is for the project.
Case start(const std::vector<std::string> &command, const Streams &streams,
           std::chrono::milliseconds limit, Author author);

// Wakes the case's keeper if the version has stopped it, so that it does its work.
void wake(const Case &started);

// Whether the command has ended, without waiting; wakes a keeper stopped by it.
End poll_end(Case &started);

// Ends the case with all it started, then reaps it; the command's end if it had one.
End finish(Case &started, End end);

} // namespace checker::process::confinement
