// Builders of the messages that are no library orders: the message-id
// status query, the take-offline message and the two messages of the
// initialisation.
#pragma once

#include "DaemonState.h"

#include <cstdint>

// 0x38 from a QueryMessageArg record; the queried id becomes the command's qid.
void BuildQueryMid(DaemonState& state, Library& library, UserCommand& command);
void BuildOffline(DaemonState& state, Library& library, UserCommand& command);
// The host name is the library's identifier, blank-padded to 8 characters:
// the library manager keeps hosts by that name and must know a restarted
// daemon again.
void BuildInitRequest(DaemonState& state, Library& library, UserCommand& command);
void BuildInitAttach(DaemonState& state, Library& library, UserCommand& command, std::uint8_t page);
