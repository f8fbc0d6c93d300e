// The state dump into the "qotrd" trace, and the dump of every trace file
// through the trace formatter after a library stopped answering.
#pragma once

#include "DaemonState.h"

void DumpState(DaemonState& state);
// DumpState, then "<logDir>dumpfmt.dump<n>" (n = 1, 2, 3, then 1 again)
// written by "dumpfmt -a"; the loop stands still until the formatter ends.
// 0, or an errno value when the formatter could not be started.
int DumpTraces(DaemonState& state);
