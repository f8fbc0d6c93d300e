// Every message a library manager sends to the host, once the link has
// checked it: the pending request it answers gets its record filled and
// answered, completions and unsolicited messages become events, and the
// library's own state changes go to the link.
#pragma once

#include "DaemonState.h"

#include <cstddef>
#include <cstdint>

// The biggest frame a library delivers: its 2-byte count and 2112 bytes.
constexpr std::size_t LIBRARY_MESSAGE_MAX = 2 + 2112;

// frame: the LmFrame from its count on, length bytes (count included).
void ParseLibraryMessage(DaemonState& state, Library& library, const std::uint8_t* frame, std::size_t length);
