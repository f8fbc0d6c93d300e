// The frame of each library request, from its op.
#pragma once

#include "DaemonState.h"

// Builds command.frame with the builder of command.op; 0, or EINVAL for a
// query of an unknown data type, ENOSYS for an op no builder serves.
int BuildRequestFrame(DaemonState& state, Library& library, UserCommand& command);
