/*
 * Builds the error block for a rejected order by copying the ERA, modifier, detail bytes and
 * volser from the library's initial response to their places in the sense data, then adding the
 * library's code level and lsn. The frame length is checked before anything is written, so a
 * refused frame leaves the caller's buffers as they were.
 */
#include "BadInitialStatus.h"

#include "LmFrame.h"

#include <cerrno>
#include <cstring>

namespace {

static constexpr const char* TRACE_MODULE = "parse";

constexpr std::size_t REQUEST_ID = LmFrame::InitialResponse::PLF_MESSAGE_ID;
constexpr std::size_t ERA = LmFrame::InitialResponse::ERA_CODE;
constexpr std::size_t MODIFIER = LmFrame::InitialResponse::MODIFIER;
constexpr std::size_t DETAIL = MODIFIER + 1; // four detail bytes, then the volser
constexpr std::size_t VOLSER = LmFrame::InitialResponse::VOLSER;
constexpr std::size_t VOLSER_SIZE = LmFrame::InitialResponse::VOLSER_SIZE;

constexpr std::size_t SENSE_ERA = 3;
constexpr std::size_t SENSE_FORMAT = 7;
constexpr std::uint8_t SENSE_FORMAT_ERA = 0x23;
constexpr std::size_t SENSE_MODIFIER = 8;
constexpr std::size_t SENSE_DETAIL = 9;
constexpr std::size_t SENSE_VOLSER = 13;
constexpr std::size_t SENSE_CODE_LEVEL = 19;
constexpr std::size_t SENSE_LSN = 21;

} // namespace

int BadInitialStatus(DaemonState& state, Library& library, std::uint8_t* sense, void* senseLength,
                     const std::uint8_t* frame, std::size_t frameLength)
{
    if (frameLength < INITIAL_STATUS_END) {
        return EINVAL;
    }
    // Clearing the block first makes every byte that is not set below a defined zero.
    std::memset(sense, 0, SENSE_SIZE);
    sense[SENSE_ERA] = frame[ERA];
    sense[SENSE_FORMAT] = SENSE_FORMAT_ERA;
    sense[SENSE_MODIFIER] = frame[MODIFIER];
    // The distance between the two frame offsets is the count: four bytes, which fill sense 9 to
    // 12 right up to the volser at 13.
    std::memcpy(sense + SENSE_DETAIL, frame + DETAIL, VOLSER - DETAIL);
    std::memcpy(sense + SENSE_VOLSER, frame + VOLSER, VOLSER_SIZE); // EBCDIC as it came
    sense[SENSE_CODE_LEVEL] = library.lmCodeLevel;
    std::memcpy(sense + SENSE_LSN, library.lsn, sizeof library.lsn);
    const std::uint32_t length = SENSE_SIZE;
    // Copied bytewise because the untyped pointer promises no alignment.
    std::memcpy(senseLength, &length, sizeof length);
    QTRACE(state.trace, library, "Bad Initial status for HID(%08X), ERA(%02X) MOD(%02X)",
           static_cast<unsigned>(LmFrame::readBigEndian(frame + REQUEST_ID, 4)), frame[ERA], frame[MODIFIER]);
    return 0;
}
