// The synchronous requests, answered from the daemon's own tables: device
// information, device lists and the address list of a library.
#pragma once

#include "DaemonState.h"

// The request's name in trace lines, or null for an op not answered here.
const char* DeviceRequestName(unsigned op);
// Fills command.record (cleared first, every entry marked unused); 0, or 2
// when the library is offline or its device list not yet built (the record
// then holds no device).
int AnswerDeviceRequest(DaemonState& state, Library& library, UserCommand& command);
