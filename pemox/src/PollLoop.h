// The one loop of the daemon: each turn serves exactly one ready
// descriptor, or the first timer when it expired, until the exit flag is set.
#pragma once

#include "DaemonState.h"

// Appends the descriptor; false when the set is full.
bool AddToPollSet(DaemonState& state, int fd);
// poll leaves the descriptor's entry out from now on (its place in the set
// stays, so the order of the others does not change).
void StopWatching(DaemonState& state, int fd);
// One ppoll over the whole set with the timer list's time-out; signals are
// let in only while it waits, in the same step as the wait itself.
int WaitRequest(DaemonState& state);
// The first descriptor of the set, in set order, reported readable; -1 for none.
int FirstReadyDescriptor(DaemonState& state);
// One turn: false once the exit flag was found set.
bool LoopOnce(DaemonState& state);
// Runs the loop; the exit status.
int RunLoop(DaemonState& state);
