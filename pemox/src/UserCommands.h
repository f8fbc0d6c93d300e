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
bool IsUserCommand(const Library& library, const UserCommand* command);
void AppendUserCommand(Library& library, UserCommand* command);

// The record length and cc offset of the request's op (-1: no cc).
std::size_t RecordLength(const UserCommand& command);
int CcOffset(const UserCommand& command);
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
