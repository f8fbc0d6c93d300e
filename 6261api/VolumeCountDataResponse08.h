// The answer to a read of the number of volumes in a category (info type
// 8). It goes out as frame type 0x04; hosts tell it apart by the info type.
#pragma once

#include "SubsystemDataResponse.h"

class VolumeCountDataResponse08 : public SubsystemDataResponse {
public:
    static constexpr byte TYPE = 0x04;
    static constexpr byte INFO_TYPE_VALUE = 8;
    static constexpr std::uint16_t DATA_HEADER_WORD = 0x0012;
    static constexpr unsigned short NUM_BYTES = 54;

    static constexpr std::size_t LSN = 44;
    static constexpr std::size_t NUM_VOLUMES = 48;
    static constexpr std::size_t CATEGORY = 52;

    static_assert(LSN == BODY && LSN + 4 == NUM_VOLUMES, "the sequence number opens the body");
    static_assert(NUM_VOLUMES + 4 == CATEGORY, "the category follows the count");
    static_assert(CATEGORY + 2 <= NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the category lies in the frame");

    explicit VolumeCountDataResponse08(int librarySequenceNumber);

    // Below 0 as 0.
    void setNumVolumes(long long n);
    void setCategory(std::uint16_t category);
};
