// The hand-over of a library message that makes an event for the clients'
// event waits.
#pragma once

#include "DaemonState.h"

#include <cstddef>
#include <cstdint>

// message: the frame from its type byte on, length bytes.
void AsyncMessageTrace(DaemonState& state, Library& library, const std::uint8_t* message, std::size_t length,
                       int eventCode, int format, int controlUnit);
