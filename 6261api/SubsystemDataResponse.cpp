/*
 * The constructor fills the shared prefix and leaves the body to the derived class. The frame's
 * byte count is only remembered there and enters the frame when execute runs.
 */
#include "SubsystemDataResponse.h"

#include <cstring>

SubsystemDataResponse::SubsystemDataResponse(byte type, byte drive, std::uint16_t dataHeaderWord, byte infoType,
                                             unsigned short numBytes)
    : frameCount(numBytes)
{
    setType(type);
    setDrive(drive);
    setUnsigned(DATA_HEADER, 2, dataHeaderWord);
    data[DATA_HEADER_FORMAT] = DATA_HEADER_FORMAT_VALUE;
    data[INFO_TYPE] = infoType;
}

int SubsystemDataResponse::execute()
{
    setNumBytes(frameCount);
    return 0;
}

void SubsystemDataResponse::setPLFMessageId(std::uint32_t id)
{
    setUnsigned(PLF_MESSAGE_ID, PLF_MESSAGE_ID_SIZE, id);
}

std::uint32_t SubsystemDataResponse::countField(long long count)
{
    if (count < 0) {
        return 0;
    }
    // Clamping keeps a large count from wrapping: 4294967296 goes out as 0xFFFFFFFF, not as 0.
    return count > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count);
}

void SubsystemDataResponse::setVolserAt(std::size_t offset, const byte* volser)
{
    if (volser == nullptr) {
        std::memset(data + offset, 0, VOLSER_SIZE);
        return;
    }
    std::memcpy(data + offset, volser, VOLSER_SIZE);
    // Converts the copy inside the frame, so the caller's serial stays ASCII.
    convertToEbcdic(data + offset, VOLSER_SIZE);
}
