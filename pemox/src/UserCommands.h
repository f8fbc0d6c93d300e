// Pending requests of a library: completing one answers its client, freeing
// one releases it and its timer. A request's record is allocated with
// new std::uint8_t[] of its request's length and is owned by the request.
#pragma once

#include "DaemonState.h"

#include <cstdint>

// Offset of the completion code in the record of a request, -1 for
// requests that are not answered through their record.
int CompletionCodeOffset(std::uint32_t op);
// Length of the record of a request, 0 for requests without one.
std::uint32_t RecordLength(std::uint32_t op);

bool IsUserCommandOf(const Library& library, const UserCommand* command);
void LinkUserCommand(Library& library, UserCommand* command);
// Stores cc in the record, writes the record back to the client, closes the
// connection and frees the request; requests without a completion code in
// their record are only freed.
void CompleteUserCommand(DaemonState& state, Library& library, UserCommand* command, std::uint32_t cc);
void FreeUserCommand(DaemonState& state, Library& library, UserCommand* command);
