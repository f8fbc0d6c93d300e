/*
 * Lays out the fixed start of a library-manager frame inside a request and derives from the
 * finished frame how it is queued and sent. BuildHeader has to come first because it clears the
 * whole frame; the caller then adds the type, the drive and the body. SetSendFlags reads the type
 * and the order code back from those bytes, so both must be in place before it runs.
 */
#include "MessageHeader.h"

#include "LmFrame.h"
#include "RecordFields.h"

#include <cstring>

namespace {

constexpr std::size_t ORDER_CODE = LmFrame::OrderRequest::ORDER_BLOCK + LmFrame::OrderBlock::ORDER;
constexpr std::uint8_t ORDER_LSVA = 0x04;
constexpr std::uint8_t ORDER_LAVI = 0x11;
constexpr std::uint32_t SERIAL_ROOM = 5;

} // namespace

void BuildHeader(Library& library, UserCommand& command, std::uint8_t format, std::uint8_t requestPage,
                 std::uint16_t numBytes)
{
    std::memset(command.frame, 0, sizeof command.frame);
    command.frame[0] = FRAME_START;
    std::uint8_t* lm = LmBytes(command);
    PutBigEndian16(lm, LmFrame::NUM_BYTES, numBytes);
    lm[LmFrame::HEADER] = LmFrame::HEADER_BYTE;
    lm[LmFrame::ORIGIN] = library.hostId;
    lm[LmFrame::DESTINATION] = command.cuid;
    lm[LmFrame::FORMAT] = format;
    lm[LmFrame::REQUEST_PAGE] = requestPage;
    PutBigEndian32(lm, LmFrame::MESSAGE_ID, PLACEHOLDER_ID);
    command.qid = PLACEHOLDER_ID;
}

std::uint16_t FrameNumBytes(const UserCommand& command)
{
    return static_cast<std::uint16_t>(LmFrame::readBigEndian(command.frame + FRAME_OFFSET, LmFrame::NUM_BYTES_SIZE));
}

std::uint32_t QueueLength(const UserCommand& command)
{
    // An order frame with numBytes 54 gives a queue length of 59.
    return FrameNumBytes(command) + SERIAL_ROOM;
}

void SetSendFlags(UserCommand& command)
{
    const std::uint8_t* lm = command.frame + FRAME_OFFSET;
    const std::uint8_t type = lm[LmFrame::TYPE];
    // All four start from 0, so a flag that a caller sets for itself has to be set after this
    // call.
    command.completeAtSend = 0;
    command.needsOnline = 0;
    command.refusedWhileInitialising = 0;
    command.initRequest = 0;
    switch (type) {
    case MSG_PLF_REQUEST:
        // These two orders leave needsOnline at 0, unlike the other orders.
        if (lm[ORDER_CODE] == ORDER_LAVI || lm[ORDER_CODE] == ORDER_LSVA) {
            command.refusedWhileInitialising = 1;
        } else {
            command.needsOnline = 1;
        }
        break;
    case MSG_QUERY_MID:
        command.needsOnline = 1;
        break;
    case MSG_INIT_REQUEST:
        command.initRequest = 1;
        break;
    case MSG_OFFLINE:
        command.completeAtSend = 1;
        break;
    default: // the read-attachment request, and what the event messages set for themselves
        break;
    }
}
