// A library message a client built itself: the daemon only frames it,
// gives it a message id where it has none, and sends it outside the queue.
#pragma once

#include "DaemonState.h"

// 0 when sent (the answer comes later); else the record's cc is set and 2
// (library offline), 22 (message length outside the record and the frame)
// or 5 (send failure) returned.
int PassthruCommand(DaemonState& state, Library& library, UserCommand& command);
