// A message received from a library: its correlation with the command it
// answers, the duplicate check, and its dispatch.
#pragma once

#include "DaemonState.h"

#include <cstddef>
#include <cstdint>

// The receive buffer: a count and at most 2110 bytes behind it.
constexpr std::size_t RECEIVE_BUFFER = 2112;

// frame: the whole message, count first, length bytes.
void ReceiveLibraryMessage(DaemonState& state, Library& library, std::uint8_t* frame, std::size_t length);
