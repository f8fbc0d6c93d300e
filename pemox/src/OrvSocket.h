// The client library's side of the daemon socket: one connection per call,
// whole writes and whole reads.
#pragma once

namespace liborv {

// A connected socket to the daemon, or -1 with errno.
int OpenSocket();
// 0 once all length bytes are out, else an errno value (EIO for a write
// that transfers nothing). Never raises SIGPIPE.
int WriteFD(int fd, const char* data, int length);
// 0 once length bytes are in, 5 (EIO) when the peer closed early, else an
// errno value.
int ReadFD(int fd, void* buffer, int length);

} // namespace liborv
