// Reading and writing whole buffers on a library link, and the sender's
// work: one frame over one TCP connection, trying the library's addresses
// in turn.
#pragma once

#include "DaemonState.h"

#include <cstddef>
#include <cstdint>

constexpr int CONNECT_PASSES = 3;
constexpr unsigned INIT_PASS_PAUSE_S = 75;
constexpr unsigned BUSY_PAUSE_S = 1;
constexpr int BUSY_TRIES = 3;

// Exactly n bytes: 0, an errno value, or EIO at end of file (traced in target).
int ReadFD(DaemonState& state, Library& target, int fd, void* buffer, std::size_t n);
// Exactly n bytes: 0, an errno value, or EIO when a write takes nothing; a
// busy descriptor (EBUSY, EAGAIN) is tried again after 1 s, up to 3 times.
int WriteFD(int fd, const void* buffer, std::size_t n);
// Connects to the library (rotating over its addresses, three passes; an
// init request passes again every 75 s without end) and writes the 2-byte
// big-endian n and the n bytes of data. 0 or an errno value. hid names the
// frame in the traces.
int SendSocketCMD(DaemonState& state, Library& library, const std::uint8_t* data, std::uint16_t n, bool initRequest,
                  std::uint32_t hid);
// A passthru's one pass over the library's addresses, every try traced:
// 0, or the errno that ended it (that of the first failed connect when no
// address took the connection).
int SendPassthruCMD(DaemonState& state, Library& library, const std::uint8_t* data, std::uint16_t n, std::uint32_t hid);
