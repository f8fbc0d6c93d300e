// The header of every frame the daemon sends, and the send flags and queue
// length that go with each kind of frame.
#pragma once

#include "DaemonRecords.h"
#include "DaemonState.h"

#include <cstdint>

// Message ids not yet stamped, and correlation ids that match nothing.
constexpr std::uint32_t PLACEHOLDER_ID = 0xDEADBEEF;
// The frame of a command: a start byte, then the library-manager frame.
constexpr std::uint8_t FRAME_START = 0x02;
constexpr std::size_t FRAME_OFFSET = 1;

// Message types the daemon sends.
enum HostMessageType : std::uint8_t {
    MSG_PLF_REQUEST = 0x31,
    MSG_OFFLINE = 0x32,
    MSG_QUERY_MID = 0x38,
    MSG_INIT_REQUEST = 0x80,
    MSG_INIT_ATTACH = 0x82,
};

// The library-manager frame inside the command's frame (offset 0 = numBytes).
inline std::uint8_t* LmBytes(UserCommand& command)
{
    return command.frame + FRAME_OFFSET;
}

// Clears the frame and writes the start byte and the header; type and drive
// are the caller's. The command's qid becomes the placeholder.
void BuildHeader(Library& library, UserCommand& command, std::uint8_t format, std::uint8_t requestPage,
                 std::uint16_t numBytes);
// numBytes of the built frame.
std::uint16_t FrameNumBytes(const UserCommand& command);
// The length handed to the queue: numBytes + 5 (room for the serial framing).
std::uint32_t QueueLength(const UserCommand& command);
// The send flags of the built frame, by its type and order.
void SetSendFlags(UserCommand& command);
