#include "ZmfBuilders.h"

#include "DaemonEbcdic.h"
#include "LmFrame.h"
#include "MessageHeader.h"

#include <cstring>

namespace {

constexpr std::uint8_t MSG_BCMD = 0xA0;
constexpr std::uint8_t MSG_BINTR = 0xA2;
constexpr std::uint8_t MSG_BLOG = 0xA4;
constexpr std::uint8_t MSG_BDONE = 0xA6;
constexpr std::uint8_t MSG_BCMD_AE = 0xAE;

constexpr std::uint16_t BCMD_NUM_BYTES = 76;
constexpr std::uint16_t BINTR_NUM_BYTES = 56;
constexpr std::uint16_t BLOG_NUM_BYTES = 104;
constexpr std::uint16_t BDONE_NUM_BYTES = 28;
constexpr std::uint16_t BCMD_AE_NUM_BYTES = 76;

// The header; BuildHeader has cleared the rest of the frame buffer.
std::uint8_t* zmfFrame(Library& library, UserCommand& command, std::uint8_t type, std::uint8_t drive,
                       std::uint16_t numBytes)
{
    BuildHeader(library, command, 0, 0, numBytes);
    std::uint8_t* lm = LmBytes(command);
    lm[LmFrame::TYPE] = type;
    lm[LmFrame::DRIVE] = drive;
    return lm;
}

// width characters of the record from offset, cut at a NUL, blank-padded,
// in EBCDIC.
void putText(const UserCommand& command, std::size_t offset, std::size_t width, std::uint8_t* to)
{
    char text[80];
    std::memset(text, ' ', width);
    std::memcpy(text, command.record + offset, strnlen(reinterpret_cast<const char*>(command.record + offset), width));
    AsciiToEbcdicCopy(text, to, width);
}

void copyRecord(const UserCommand& command, std::size_t offset, std::size_t n, std::uint8_t* to)
{
    std::memcpy(to, command.record + offset, n);
}

void putBigEndian(std::uint8_t* to, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        to[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

} // namespace

void BuildBcmd(DaemonState&, Library& library, UserCommand& command)
{
    std::uint8_t* lm = zmfFrame(library, command, MSG_BCMD, LmFrame::NO_DRIVE, BCMD_NUM_BYTES);
    copyRecord(command, 4, 4, lm + 22);
    const std::uint8_t code = command.record[8];
    lm[26] = code;
    lm[28] = command.record[299];
    switch (code) {
    case 0:
    case 4:
    case 13:
        putText(command, 9, 6, lm + 29);
        if (code == 4) {
            putText(command, 300, 6, lm + 35);
            lm[41] = command.record[306];
            putText(command, 307, 6, lm + 42);
            putText(command, 313, 6, lm + 48);
            putText(command, 319, 6, lm + 54);
        }
        break;
    case 2:
        copyRecord(command, 328, 56, lm + 29);
        break;
    case 14:
        copyRecord(command, 384, 206, lm + 29);
        break;
    case 29:
        copyRecord(command, 1408, 28, lm + 29);
        break;
    case 28: {
        copyRecord(command, 1396, 4, lm + 29);
        std::uint32_t word;
        std::memcpy(&word, command.record + 1400, sizeof word);
        putBigEndian(lm + 33, word, 4);
        std::uint16_t half;
        std::memcpy(&half, command.record + 1404, sizeof half);
        putBigEndian(lm + 37, half, 2);
        break;
    }
    default:
        break;
    }
}

void BuildBintr(DaemonState&, Library& library, UserCommand& command)
{
    std::uint8_t* lm = zmfFrame(library, command, MSG_BINTR, command.dev, BINTR_NUM_BYTES);
    copyRecord(command, 4, 2, lm + 26);
    copyRecord(command, 6, 2, lm + 28);
    putText(command, 8, 6, lm + 30);
    putText(command, 14, 6, lm + 36);
}

void BuildBlog(DaemonState&, Library& library, UserCommand& command)
{
    std::uint8_t* lm = zmfFrame(library, command, MSG_BLOG, LmFrame::NO_DRIVE, BLOG_NUM_BYTES);
    lm[22] = command.record[84];
    putText(command, 4, 80, lm + 26);
}

void BuildBdone(DaemonState&, Library& library, UserCommand& command)
{
    std::uint8_t* lm = zmfFrame(library, command, MSG_BDONE, LmFrame::NO_DRIVE, BDONE_NUM_BYTES);
    copyRecord(command, 4, 4, lm + 22);
    lm[26] = command.record[8];
    lm[27] = command.record[299];
}

void BuildBcmdAe(DaemonState&, Library& library, UserCommand& command)
{
    std::uint8_t* lm = zmfFrame(library, command, MSG_BCMD_AE, command.dev, BCMD_AE_NUM_BYTES);
    copyRecord(command, 0, 4, lm + 22);
    lm[26] = command.record[4];
    lm[28] = command.record[1036];
    copyRecord(command, 1037, 48, lm + 29);
    if (lm[26] == 0x38 || lm[26] == 0x3E) {
        lm[27] = command.record[6];
    }
}
