/*
 * Packs sense values into the 18-byte fixed format and recognises the sense of a read that merely
 * stopped short.
 */
#include "SenseData.h"

std::vector<unsigned char> fixedSense(unsigned char key, unsigned char asc, unsigned char ascq, SenseFlags flags,
                                      std::int32_t information)
{
    std::vector<unsigned char> sense(FIXED_SENSE_LENGTH, 0);
    // A file mark with information 0 still marks the field valid, so byte 0 becomes 0xF0 instead
    // of 0x70.
    const bool hasInformation = information != 0 || flags.filemark || flags.lengthMismatch;
    sense[0] = static_cast<unsigned char>(0x70 | (hasInformation ? 0x80 : 0));
    sense[2] = static_cast<unsigned char>((flags.filemark ? 0x80 : 0) | (flags.endOfMedium ? 0x40 : 0) |
                                          (flags.lengthMismatch ? 0x20 : 0) | (key & 0x0F));
    const std::uint32_t info = static_cast<std::uint32_t>(information);
    // Big-endian, two's complement: -2 is stored as FF FF FF FE.
    for (int i = 0; i < 4; ++i) {
        sense[3 + i] = static_cast<unsigned char>(info >> (24 - 8 * i));
    }
    sense[7] = FIXED_SENSE_LENGTH - 8;
    sense[12] = asc;
    sense[13] = ascq;
    return sense;
}

bool isFilemarkOrLengthMismatch(const std::vector<unsigned char>& sense)
{
    const unsigned char flags = sense.size() > 2 ? sense[2] : 0;
    // 0xA0 covers the file mark and length bits; end of medium (0x40) alone does not count.
    return (flags & 0x0F) == 0 && (flags & 0xA0) != 0;
}
