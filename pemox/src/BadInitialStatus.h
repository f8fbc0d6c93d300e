// The 32-byte error block a client receives when a library rejects an order
// in its initial response.
#pragma once

#include "DaemonState.h"
#include "LmFrame.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t SENSE_SIZE = 32;
// The initial response carries its ERA, modifier and volser up to this offset.
constexpr std::size_t INITIAL_STATUS_END = LmFrame::InitialResponse::NUM_BYTES + LmFrame::NUM_BYTES_SIZE;

// Fills sense (32 bytes) from the initial response frame and stores 32 in
// the native-order 32-bit senseLength; 0, or EINVAL (nothing written) when
// the frame is too short to carry the error.
int BadInitialStatus(DaemonState& state, Library& library, std::uint8_t* sense, void* senseLength,
                     const std::uint8_t* frame, std::size_t frameLength);
