// The daemon's TCP listener on which library managers deliver their
// messages, one message per connection.
#pragma once

#include "DaemonState.h"

#include <cstdint>

constexpr int LISTENER_TRIES = 256;
constexpr unsigned LISTENER_RETRY_PAUSE_S = 2;
constexpr int LISTEN_BACKLOG = 128;

// The listening descriptor on every address at port, after up to 256 tries;
// -1 with errno when every try failed.
int CreateLibraryListener(DaemonState& state, std::uint16_t port);
// Serves one ready connection of the library listener.
void ServeLibraryListener(DaemonState& state);
