// The answer to a read of the library's statistics (info type 3): a report
// counter, the library's identity and sequence number; the emulated library
// counts nothing, so every statistics counter is 0.
#pragma once

#include "SubsystemDataResponse.h"

class LibraryStatisticResponse03 : public SubsystemDataResponse {
public:
    static constexpr byte TYPE = 0x03;
    static constexpr byte INFO_TYPE_VALUE = 3;
    static constexpr std::uint16_t DATA_HEADER_WORD = 0x0100;
    static constexpr unsigned short NUM_BYTES = 288;

    static constexpr std::size_t REPORT_COUNTER = 46;
    static constexpr std::size_t IDENTITY = 48;
    static constexpr std::size_t IDENTITY_SIZE = 14;
    static constexpr std::size_t LSN_TEXT = 62;
    static constexpr std::size_t LSN_TEXT_SIZE = 12;

    static_assert(REPORT_COUNTER + 2 == IDENTITY, "the identity follows the counter");
    static_assert(IDENTITY + IDENTITY_SIZE == LSN_TEXT, "the sequence number follows the identity");
    static_assert(LSN_TEXT + LSN_TEXT_SIZE <= NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the text lies in the frame");

    // Takes the next value of the process's report counter (from 1), the
    // identity the init response gives, and the library sequence number
    // right-aligned in blanks.
    explicit LibraryStatisticResponse03(int librarySequenceNumber);

private:
    static std::uint16_t hour;
};
