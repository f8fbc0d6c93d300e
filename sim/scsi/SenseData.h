// Fixed-format sense data (response code 0x70), as the models return it.
#pragma once

#include <cstdint>
#include <vector>

struct SenseFlags {
    bool filemark = false;
    bool endOfMedium = false;
    bool lengthMismatch = false; // ILI
};

constexpr std::size_t FIXED_SENSE_LENGTH = 18;

std::vector<unsigned char> fixedSense(unsigned char key, unsigned char asc, unsigned char ascq, SenseFlags flags = {},
                                      std::int32_t information = 0);

// A read that stopped short without an error: no sense key, and a file
// mark or a block of another length.
bool isFilemarkOrLengthMismatch(const std::vector<unsigned char>& sense);

namespace SenseKey {
constexpr unsigned char NO_SENSE = 0x0;
constexpr unsigned char NOT_READY = 0x2;
constexpr unsigned char MEDIUM_ERROR = 0x3;
constexpr unsigned char HARDWARE_ERROR = 0x4;
constexpr unsigned char ILLEGAL_REQUEST = 0x5;
constexpr unsigned char UNIT_ATTENTION = 0x6;
constexpr unsigned char DATA_PROTECT = 0x7;
constexpr unsigned char BLANK_CHECK = 0x8;
constexpr unsigned char ABORTED_COMMAND = 0xB;
} // namespace SenseKey
