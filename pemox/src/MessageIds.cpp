/*
 * Numbers the frames that go out and finds the queued frame that an incoming message belongs to.
 * StampMessageId writes an id into the frame at its first send; GetMessageIds later takes the
 * matching id out of the answer, at an offset that depends on the message type. FindLibraryCommand
 * compares that id with the bytes in the queued frames themselves, so the frame has to keep its id
 * for as long as it is queued.
 */
#include "MessageIds.h"

#include "LmFrame.h"
#include "MessageHeader.h"
#include "RecordFields.h"

namespace {

constexpr std::size_t QUERIED_ID = 24;
constexpr std::size_t ORDER_ANSWER_ID = 40;
constexpr std::size_t RESPONSE_ID = 20;
constexpr std::size_t HOST_NAME = 20;
constexpr std::size_t ZMF_ANSWER_ID = 22;

std::uint8_t byteAt(const std::uint8_t* frame, std::size_t length, std::size_t offset)
{
    return offset < length ? frame[offset] : 0;
}

std::uint32_t bigEndianAt(const std::uint8_t* frame, std::size_t length, std::size_t offset)
{
    // Bytes 00 00 01 2C give 300. If the frame ends after 00 01, the missing bytes count as 0 and
    // the result is 0x00010000.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | byteAt(frame, length, offset + i);
    }
    return value;
}

std::uint32_t littleEndianAt(const std::uint8_t* frame, std::size_t length, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 4; i > 0; --i) {
        value = (value << 8) | byteAt(frame, length, offset + i - 1);
    }
    return value;
}

} // namespace

std::uint32_t NextMessageId(Library& library)
{
    std::uint32_t id = library.lastMessageId + 1;
    // The loop steps over both reserved values: 0xFFFFFFFF wraps to 0 and yields 1, and 0xDEADBEEE
    // yields 0xDEADBEF0.
    while (id == PLACEHOLDER_ID || id == 0) {
        ++id;
    }
    library.lastMessageId = id;
    return id;
}

std::uint32_t StampMessageId(Library& library, LibraryCommand& command)
{
    std::uint8_t* lm = command.frame + FRAME_OFFSET;
    std::uint32_t id = 0;
    // An init request keeps id 0 and does not use up a number of the library.
    if (lm[LmFrame::TYPE] != MSG_INIT_REQUEST) {
        id = NextMessageId(library);
    }
    PutBigEndian32(lm, LmFrame::MESSAGE_ID, id);
    if (lm[LmFrame::TYPE] == MSG_QUERY_MID) {
        PutBigEndian32(lm, QUERIED_ID, command.qid);
    }
    command.hid = id;
    // The link is null once the request has ended before its frame.
    if (command.userCommand != nullptr) {
        command.userCommand->hid = id;
    }
    return id;
}

MessageIds GetMessageIds(const std::uint8_t* frame, std::size_t length)
{
    const std::uint8_t type = byteAt(frame, length, LmFrame::TYPE);
    const std::uint32_t lid = bigEndianAt(frame, length, LmFrame::MESSAGE_ID);
    // These types carry the id of the answered order at offset 40 and end its wait.
    if ((type >= 0x01 && type <= 0x0A) || type == 0x18 || type == 0x1A || type == 0x1D || type == 0x28 ||
        type == 0x29) {
        return {lid, bigEndianAt(frame, length, ORDER_ANSWER_ID), true};
    }
    switch (type) {
    case 0x17:
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
        // Same id offset, but the order goes on waiting for a later message.
        return {lid, bigEndianAt(frame, length, ORDER_ANSWER_ID), false};
    case 0x41:
    case 0x83:
        return {lid, bigEndianAt(frame, length, RESPONSE_ID), true};
    case 0x48:
        return {lid, bigEndianAt(frame, length, QUERIED_ID), true, true};
    case 0x54:
        return {lid, NO_CORRELATION, true};
    case 0x81: {
        // A host name beginning "*" or "!" asks for another init request.
        const std::uint8_t first = byteAt(frame, length, HOST_NAME);
        // Correlation 0 is the id every init request is stamped with.
        return {lid, 0, first != 0x5C && first != 0x5A};
    }
    case 0xAB:
    case 0xAD:
        // The id is stored low byte first here, unlike in the other types: 2C 01 00 00 is 300.
        return {0, littleEndianAt(frame, length, ZMF_ANSWER_ID), true};
    default:
        return {lid, NO_CORRELATION, false};
    }
}

LibraryCommand* FindLibraryCommand(Library& library, std::uint32_t id, bool statusReply)
{
    if (id == PLACEHOLDER_ID) {
        return nullptr;
    }
    for (LibraryCommand* command = library.queue; command != nullptr; command = command->next) {
        const std::uint8_t* lm = command->frame + FRAME_OFFSET;
        const bool query = lm[LmFrame::TYPE] == MSG_QUERY_MID;
        // A query about order 0x12 and that order itself may both be queued; this test keeps a
        // status reply from matching the order and an order answer from matching the query.
        if (query != statusReply) {
            continue;
        }
        const std::size_t offset = query ? QUERIED_ID : LmFrame::MESSAGE_ID;
        if (LmFrame::readBigEndian(lm + offset, 4) == id) {
            return command;
        }
    }
    return nullptr;
}
