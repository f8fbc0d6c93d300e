// The frame prefix that the eight read-subsystem-data responses share: the
// header, the channel adapter, a data header that names the info type, and
// the message id of the order they answer, by which the host finds its
// waiting request. Each response is a fixed-length frame; every byte its
// class does not set goes out as 0.
#pragma once

#include "PathGroupResponse.h"

#include <cstddef>
#include <cstdint>

class SubsystemDataResponse : public PathGroupResponse {
public:
    static constexpr std::size_t DATA_HEADER = 36;
    static constexpr std::size_t DATA_HEADER_FORMAT = 38;
    static constexpr std::size_t INFO_TYPE = 39;
    static constexpr std::size_t PLF_MESSAGE_ID = 40;
    static constexpr std::size_t PLF_MESSAGE_ID_SIZE = 4;
    static constexpr std::size_t BODY = 44;

    static constexpr byte DATA_HEADER_FORMAT_VALUE = 0x10;
    // Both serials of these frames are six characters.
    static constexpr std::size_t VOLSER_SIZE = 6;

    static_assert(PLF_MESSAGE_ID + PLF_MESSAGE_ID_SIZE == BODY, "the body follows the order's message id");

    // Stores the class's count.
    int execute() override;

    void setPLFMessageId(std::uint32_t id);

    // A count that cannot be negative: below 0 it goes out as 0, above the
    // field's range as its largest value.
    static std::uint32_t countField(long long count);

protected:
    SubsystemDataResponse(byte type, byte drive, std::uint16_t dataHeaderWord, byte infoType, unsigned short numBytes);

    // Exactly VOLSER_SIZE ASCII bytes, NULs included, as EBCDIC; null
    // leaves the field 0.
    void setVolserAt(std::size_t offset, const byte* volser);

private:
    unsigned short frameCount;
};
