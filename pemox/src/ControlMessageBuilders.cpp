/*
 * Fills the frame inside a UserCommand for four control messages; sending is left to the caller.
 * Each builder first lets the shared helper write the header, type and drive, then sets its own
 * fields through the returned pointer, so the helper must run first. Multi-byte numbers go into
 * the frame big-endian.
 */
#include "ControlMessageBuilders.h"

#include "DaemonEbcdic.h"
#include "LmFrame.h"
#include "MessageHeader.h"
#include "RecordFields.h"

#include <cstring>

namespace {

static constexpr const char* TRACE_MODULE = "build";

// These counts are smaller than the end offsets of the fields: the query id ends at offset 28 with
// a count of 26, and the init level ends at 31 with a count of 29. Moving or adding a last field
// means changing its count too.
constexpr std::uint16_t QUERY_MID_NUM_BYTES = 26;
constexpr std::uint16_t OFFLINE_NUM_BYTES = 23;
constexpr std::uint16_t INIT_REQUEST_NUM_BYTES = 29;
constexpr std::uint16_t INIT_ATTACH_NUM_BYTES = 18;

constexpr std::uint8_t INIT_FORMAT = 1;
constexpr std::uint8_t INIT_FEATURES = 6;
constexpr std::uint8_t INIT_FEATURES_EXTENDED = 14;
constexpr std::size_t HOST_NAME = 20;
constexpr std::size_t HOST_NAME_SIZE = 8;
constexpr std::size_t INIT_LEVEL = 30;
constexpr std::uint8_t INIT_LEVEL_VALUE = 2;

// The library-wide messages go to no device.
constexpr std::uint8_t NO_DEVICE = 0;

// Type and drive are written after BuildHeader, so these values stand. The returned pointer leads
// into the command's own frame and is valid only as long as the command.
std::uint8_t* header(Library& library, UserCommand& command, std::uint8_t type, std::uint8_t drive, std::uint8_t format,
                     std::uint8_t page, std::uint16_t numBytes)
{
    BuildHeader(library, command, format, page, numBytes);
    std::uint8_t* lm = LmBytes(command);
    lm[LmFrame::TYPE] = type;
    lm[LmFrame::DRIVE] = drive;
    return lm;
}

} // namespace

void BuildQueryMid(DaemonState& state, Library& library, UserCommand& command)
{
    std::uint8_t* lm = header(library, command, MSG_QUERY_MID, command.dev, 0, 0, QUERY_MID_NUM_BYTES);
    // The command needs a record of at least 16 bytes here, and its dev must already be set.
    const std::uint32_t queryId = RecordU32(command.record, 12);
    PutBigEndian32(lm, 24, queryId);
    command.qid = queryId;
    QTRACE(state.trace, library, "QUERY_MID, CUID(%d), DEV(%d), QID(%08X)", command.cuid, command.dev,
           static_cast<unsigned>(queryId));
}

void BuildOffline(DaemonState& state, Library& library, UserCommand& command)
{
    std::uint8_t* lm = header(library, command, MSG_OFFLINE, LmFrame::NO_DRIVE, 0, 0, OFFLINE_NUM_BYTES);
    lm[LmFrame::DESTINATION] = NO_DEVICE;
    // Carries the library's last message id, unlike the init request, which sends 0. No record is
    // read, so the command may have none.
    PutBigEndian32(lm, LmFrame::MESSAGE_ID, library.lastMessageId);
    QTRACE(state.trace, library, "PLF_OFFLINE (0x32), CUID(%d), DEV(%d)", NO_DEVICE, LmFrame::NO_DRIVE);
}

void BuildInitRequest(DaemonState& state, Library& library, UserCommand& command)
{
    // The feature byte travels as the header's page argument. 14 is 6 with the bit of value 8
    // added.
    const std::uint8_t features = state.options.extendedInit ? INIT_FEATURES_EXTENDED : INIT_FEATURES;
    std::uint8_t* lm =
        header(library, command, MSG_INIT_REQUEST, LmFrame::NO_DRIVE, INIT_FORMAT, features, INIT_REQUEST_NUM_BYTES);
    lm[LmFrame::DESTINATION] = NO_DEVICE;
    PutBigEndian32(lm, LmFrame::MESSAGE_ID, 0);
    char hostName[HOST_NAME_SIZE];
    std::memset(hostName, ' ', sizeof hostName);
    // At most 8 characters are copied over the blanks, so "ABC" becomes "ABC" and five blanks. The
    // buffer has no NUL and must be used with its length.
    std::memcpy(hostName, library.identifier, strnlen(library.identifier, HOST_NAME_SIZE));
    AsciiToEbcdicCopy(hostName, lm + HOST_NAME, HOST_NAME_SIZE);
    lm[INIT_LEVEL] = INIT_LEVEL_VALUE;
    QTRACE(state.trace, library, "PLF_INIT_REQ (0x80), CUID(%d), DEV(%d)", NO_DEVICE, LmFrame::NO_DRIVE);
}

void BuildInitAttach(DaemonState& state, Library& library, UserCommand& command, std::uint8_t page)
{
    std::uint8_t* lm =
        header(library, command, MSG_INIT_ATTACH, LmFrame::NO_DRIVE, INIT_FORMAT, page, INIT_ATTACH_NUM_BYTES);
    lm[LmFrame::DESTINATION] = NO_DEVICE;
    QTRACE(state.trace, library, "PLF_INIT_ATTACH (0x82), CUID(%d), DEV(%d)", NO_DEVICE, LmFrame::NO_DRIVE);
}
