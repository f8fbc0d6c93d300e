// The signal discipline: every signal is blocked except while the loop
// waits, so the handlers never interrupt the loop's work.
#pragma once

#include "DaemonState.h"

#include <csignal>
#include <cstdint>

// The first 32 signals of a mask as bits (signal n is bit n - 1).
std::uint32_t MaskBits(const sigset_t& mask);
// Unblocks SIGCHLD, SIGPIPE and SIGTERM and installs their handlers; 0 or
// an errno value (after its syslog line and trace).
int InstallSignalHandlers(DaemonState& state);
// The SIGCHLD handler: reaps every ended child and hands it on.
void s_childhndlr(int signalNumber);
