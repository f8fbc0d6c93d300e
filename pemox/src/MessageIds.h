// Message ids of the frames a library is sent, and the ids a library's
// messages carry to tie them to the command they answer.
#pragma once

#include "DaemonRecords.h"

#include <cstddef>
#include <cstdint>

// A correlation id that no command carries.
constexpr std::uint32_t NO_CORRELATION = 0xFFFFFFFF;

struct MessageIds {
    std::uint32_t lid;         // the message's own id (duplicate check)
    std::uint32_t correlation; // id of the command it answers, NO_CORRELATION for none
    bool final;                // it ends that command's wait
    bool statusReply = false;  // a message-id status reply: it answers a query, not the order asked about
};

// lastMessageId + 1, never the placeholder 0xDEADBEEF and never 0 (the
// init request's id); stored as the library's last id.
std::uint32_t NextMessageId(Library& library);
// Writes the id of a first send into the frame (0 for an init request; a
// message-id query also gets its queried id) and into the command and its
// request; returns it.
std::uint32_t StampMessageId(Library& library, LibraryCommand& command);
// The ids of a received frame (offset 0 = its count); bytes beyond length
// read as 0, as in the zeroed receive buffer.
MessageIds GetMessageIds(const std::uint8_t* frame, std::size_t length);
// The first queued command whose frame carries id: for a status reply a
// message-id query by its queried id, for any other message a frame that is
// no such query by its message id. So a status reply about an order in
// flight (a passthru's query goes outside the queue) never ends that
// order's wait. The placeholder of a frame never sent matches nothing.
LibraryCommand* FindLibraryCommand(Library& library, std::uint32_t id, bool statusReply);
