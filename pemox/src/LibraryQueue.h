// The per-library queue and lock: one frame in flight per library, sent by
// a forked child over TCP; further commands wait behind it.
#pragma once

#include "DaemonState.h"

#include <cstdint>
#include <sys/types.h>

// Length handed to the queue for a command of the given numBytes.
constexpr std::uint32_t INIT_REQUEST_LENGTH = 34;

// Copies the request's frame into a new queued command (at the front when
// atFront) and sends it at once when the library is free; 0 or an errno
// value (the command is then no longer queued).
int QueueLibraryCommand(DaemonState& state, Library& library, UserCommand* command, std::uint32_t length, bool atFront);
// Sends queued commands in order until one is on its way; refuses those the
// library cannot take now with 46.
void ReleaseRequests(DaemonState& state, Library& library);
void FreeLibraryCommand(DaemonState& state, Library& library, LibraryCommand* command);
// Forks the sender of the current command's n bytes from its header byte;
// the library is then locked by the child's pid. 0 or an errno value.
int WriteSocket(DaemonState& state, Library& library, const std::uint8_t* data, std::uint16_t n);
// In a freshly forked sender: dies with the daemon, keeps no descriptor.
void BecomeSender(pid_t daemon);
// Forks the sender of a passthru frame (from its count on, n bytes, count
// included); the child's pid goes into the command. 0 or the errno of fork.
int SendPassthru(DaemonState& state, Library& library, UserCommand& command, const std::uint8_t* frame, std::size_t n);
// The current send ended with status (0 or the sender's errno).
void WriteSocketExit(DaemonState& state, Library& library, int status);
// A library stopped answering: everything pending is answered with 46.
void TakeLibraryOffline(DaemonState& state, Library& library);
// The response timer of the library expired.
void ResponseTimeout(DaemonState& state, Library& library);
// Ends the lock of the library, killing its sender child while it runs.
void UnlockLibrary(DaemonState& state, Library& library);
// Sends a library's frame again after a failure: marks it not online and
// initialising, abandons what is pending and initialises it again.
void ReinitializeLibrary(DaemonState& state, Library& library);
