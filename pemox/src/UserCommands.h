// The pending requests of a library: lookups over its userCommands, and the
// one way each request ends (its record written back, its connection
// closed, the request freed).
#pragma once

#include "DaemonState.h"

#include <cstddef>
#include <cstdint>

// An id no library message can carry for a client's request: requests not
// yet sent, the builders' placeholder, and the init request's 0.
bool IsMatchableId(std::uint32_t id);

// The first request of the library with that hid / qid; the daemon's own
// init request and ids that no real message carries never match.
UserCommand* FindUserCommandByHid(Library& library, std::uint32_t hid);
UserCommand* FindUserCommandByQid(Library& library, std::uint32_t qid);
UserCommand* FindUserCommandByChildPid(Library& library, int pid);
UserCommand* FindInitRequest(Library& library);
bool IsUserCommandOf(const Library& library, const UserCommand* command);
// Appends the request to the library's userCommands (requests in arrival order).
void LinkUserCommand(Library& library, UserCommand* command);

// Length of the record of a request, 0 for requests without one; offset of
// its completion code, -1 for records without one. A request's record is
// allocated with new std::uint8_t[] of that length and owned by the request.
std::uint32_t RecordLength(std::uint32_t op);
int CompletionCodeOffset(std::uint32_t op);
void SetCc(UserCommand& command, std::uint32_t cc);

// Unlinks and frees the request with its record, stopping its timer; its
// connection, if any, is closed.
void FreeUserCommand(DaemonState& state, Library& library, UserCommand* command);
// Writes length bytes of the record to the client (when it has one),
// closes, frees. what names the answer in the failure's log line
// ("ERROR writing <what> to client: <reason>").
void AnswerUserCommand(DaemonState& state, Library& library, UserCommand* command, std::size_t length,
                       const char* what = "status");
// Stores cc and answers the whole record; a request without cc offset is
// only freed.
void CompleteUserCommand(DaemonState& state, Library& library, UserCommand* command, std::uint32_t cc);
