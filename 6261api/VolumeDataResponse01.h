// The answer to a read of one volume's data (info type 1): the volume's
// serial, its category and its media attributes.
#pragma once

#include "SubsystemDataResponse.h"

class VolumeDataResponse01 : public SubsystemDataResponse {
public:
    static constexpr byte TYPE = 0x01;
    static constexpr byte INFO_TYPE_VALUE = 1;
    static constexpr std::uint16_t DATA_HEADER_WORD = 0x0034;
    static constexpr unsigned short NUM_BYTES = 88;

    static constexpr std::size_t ATTRIBUTES = 45;
    static constexpr std::size_t VOLSER = 47;
    static constexpr std::size_t CATEGORY = 53;

    static_assert(ATTRIBUTES + 2 == VOLSER, "the serial follows the attributes");
    static_assert(VOLSER + VOLSER_SIZE == CATEGORY, "the category follows the serial");
    static_assert(CATEGORY + 2 <= NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the category lies in the frame");

    VolumeDataResponse01();

    void setAttributes(std::uint16_t attributes);
    void setVolser(const byte* volser);
    void setCategory(std::uint16_t category);
};
