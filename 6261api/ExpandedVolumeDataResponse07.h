// The answer to a read of one volume's expanded data (info type 7): the
// volume's serial, its category and its volume attribute.
#pragma once

#include "SubsystemDataResponse.h"

// Lays the fields out as byte offsets, each tied by a static_assert to the end of the one before,
// so moving one alone stops the build.
class ExpandedVolumeDataResponse07 : public SubsystemDataResponse {
public:
    static constexpr byte TYPE = 0x07;
    static constexpr byte INFO_TYPE_VALUE = 7;
    static constexpr std::uint16_t DATA_HEADER_WORD = 0x0020;
    // Leaves out the length field itself, which is why the last assertion adds NUM_BYTES_SIZE.
    static constexpr unsigned short NUM_BYTES = 64;

    static constexpr std::size_t VOLUME_STATUS = 46;
    static constexpr std::size_t VOLUME_ATTRIBUTE = 48;
    static constexpr std::size_t VOLSER = 50;
    static constexpr std::size_t CATEGORY = 56;

    static_assert(VOLUME_STATUS + 2 == VOLUME_ATTRIBUTE && VOLUME_ATTRIBUTE + 2 == VOLSER,
                  "status and attribute before the serial");
    // With 50 and 56 this holds only for a six-byte serial.
    static_assert(VOLSER + VOLSER_SIZE == CATEGORY, "the category follows the serial");
    // The category ends at 56 + 2 = 58.
    static_assert(CATEGORY + 2 <= NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the category lies in the frame");

    ExpandedVolumeDataResponse07();

    void setVolumeStatus(std::uint16_t status);
    void setVolumeAttribute(std::uint16_t attribute);
    void setVolser(const byte* volser);
    void setCategory(std::uint16_t category);
};
