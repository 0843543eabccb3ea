// The checker's guard over the cases it runs, for the Linux confinement: their record,
// which a signal to the checker reads to end them first; its refusal of signals that
// they send; and the ending of processes that come back to a reaper. What runs after
// fork, in a keeper or in a signal handler, calls only what is safe there.
#pragma once

#include <csignal>
#include <mutex>
#include <sys/types.h>

namespace checker::process::guard {

// The signals that would end or stop the checker.
sigset_t guarded_signals();

// Every guarded signal ignored, as a keeper has them; or all signals as by default,
// none blocked, as a command starts.
void ignore_guarded();
void default_signals();

void nap_ms(long ms);

// A keeper's end of its case: every process left under it is the version's, and each
// one ended hands its children to the keeper, until there are none.
void end_every_descendant(pid_t command);

// Removes a version's working folder with all it left there, also folders it closed to
// its own user.
void remove_folder(const char *path);

// The record of the cases under way: a started child, and the keeper's link if it is a
// keeper (closing the link ends its case), or -1. Its slot, or -1 if all are taken.
int take_slot(pid_t child, int link);

// The keeper's link, taken from the record (-1 if a signal's handler closed it first).
int take_link(int slot);

// A reaped child's number may be another's: its slot then holds nothing to end, and is
// free again once the case is finished.
void release(int slot, bool finished);

// Held while a case's child is forked and recorded.
std::mutex &forking();

// The processes that came back to the checker from a keeper that was ended before its
// work was done: ended, leaving alone the children that are cases under way.
void end_orphans();

} // namespace checker::process::guard
