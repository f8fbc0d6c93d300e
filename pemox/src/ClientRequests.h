// One client operation per accepted connection: the header, its reply and,
// for a request, the record; opens and closes of library descriptors,
// refusals, and the hand-over to the request's handler.
#pragma once

#include "DaemonState.h"

// Serves the connection fd (accepted on the client listener) and closes it
// or hands it to a pending request.
void ServeClientRequest(DaemonState& state, int fd);
