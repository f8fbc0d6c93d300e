// The library link over a serial line: the daemon reads and writes the line
// itself; every frame waits for its ACK, NAK (send again) or SNAK (send
// later), and each received envelope is acknowledged before it is handled.
#pragma once

#include "DaemonState.h"

#include <cstdint>

constexpr int SERIAL_ACK_SECONDS = 20;
constexpr int SERIAL_SNAK_SECONDS = 10;
constexpr std::uint8_t SERIAL_NO_ACK_TRIES = 3;
constexpr std::uint8_t SERIAL_SNAK_TRIES = 20;
// SNAKs a command may take before it ends with 38.
constexpr std::uint8_t SERIAL_SNAK_LIMIT = 21;
// NAKs answered by a resend before the command ends with 38.
constexpr std::uint8_t SERIAL_NAK_RESENDS = 3;

// The daemon's internal frame on the line: an acknowledgement (first byte
// ACK, NAK or SNAK) as its two bytes, anything else in its envelope.
// 0 or an errno value.
int WriteSerialFrame(int fd, const std::uint8_t* frame);
// First send of the library's current command: locked by the daemon
// itself, waiting for the ACK. 0 or an errno value.
int SendSerialCommand(DaemonState& state, Library& library, LibraryCommand& command);
// The line of a tty library is readable.
void ServeSerialLine(DaemonState& state, Library& library);
// The library's timer of reason 6, 26 or 42 expired on a tty library.
void SerialTimeout(DaemonState& state, Library& library, std::uint8_t reason);
