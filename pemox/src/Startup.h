// The start-up of the daemon, up to the loop.
#pragma once

#include "DaemonState.h"

constexpr const char* QOTRD_VERSION = "1.0.0";

// Runs every start-up step; true when the loop is to run. Otherwise
// *exitStatus is the process's exit status: 0 when another copy is loaded,
// else the errno value of the failed step.
bool StartDaemon(DaemonState& state, int* exitStatus);
// Builds the poll set from the definitions: the library listener at the
// first TCP library, each tty line in definition order, the client listener
// last; 0 or an errno value.
int BuildPollSet(DaemonState& state);
