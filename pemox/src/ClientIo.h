// Whole reads and writes on a client's connection. Reads have a time limit:
// they run inside the one loop, so a client that stalls must not stop the
// libraries and the other clients.
#pragma once

#include <cstddef>

// How long a client may take to deliver its header or record, or to take its answer.
constexpr int CLIENT_READ_LIMIT_MS = 2000;

// 0 once length bytes are in; ETIMEDOUT when the client stalled past the
// limit, EIO when it closed early, else the errno value of the read.
int ReadClient(int fd, void* buffer, std::size_t length, int limitMs = CLIENT_READ_LIMIT_MS);
// 0 once all bytes are out, else an errno value; a client that went away
// gives an error, never SIGPIPE, and one that reads nothing ETIMEDOUT.
int WriteClient(int fd, const void* data, std::size_t length, int limitMs = CLIENT_READ_LIMIT_MS);
