// Events of the library links that the poll loop and the SIGCHLD handler
// hand on: a readable serial line, an expired timer, an ended child, and
// the initialisation of each library at start-up.
#pragma once

#include "DaemonState.h"

#include <sys/types.h>

// The serial line of library is readable.
void ServeTtyLibrary(DaemonState& state, Library& library);
// poll returned without a ready descriptor: the first timer has expired.
void HandleExpiredTimer(DaemonState& state);
// A child of the daemon ended (called from the SIGCHLD handler, which runs
// only while the loop waits); status as waitpid gives it.
void ChildEnded(DaemonState& state, pid_t pid, int status);
// 0, or an errno value when the library could not be initialised.
int InitializeLibrary(DaemonState& state, Library& library);
