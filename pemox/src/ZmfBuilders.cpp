/*
 * Turns client request records into message frames. Each builder first calls zmfFrame for the
 * header, type and drive, then moves fields from fixed record offsets to fixed frame offsets,
 * starting at byte 22. Where the layout varies, a code byte of the record selects it. Several
 * layouts copy a raw block first and then write its text fields again in EBCDIC, so the block copy
 * must stay ahead of the text conversions.
 */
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
constexpr std::uint8_t MSG_BRESPONSE = 0xA8;
constexpr std::uint8_t MSG_BCMD_AA = 0xAA;
constexpr std::uint8_t MSG_BCMD_AC = 0xAC;
constexpr std::uint8_t MSG_BCMD_AE = 0xAE;

constexpr std::uint16_t BCMD_NUM_BYTES = 76;
constexpr std::uint16_t BINTR_NUM_BYTES = 56;
constexpr std::uint16_t BLOG_NUM_BYTES = 104;
constexpr std::uint16_t BDONE_NUM_BYTES = 28;
constexpr std::uint16_t BRESPONSE_NUM_BYTES = 896;
constexpr std::uint16_t BCMD_AA_NUM_BYTES = 96;
constexpr std::uint16_t BCMD_AC_NUM_BYTES = 400;
constexpr std::uint16_t BCMD_AE_NUM_BYTES = 76;

// Where the body of a response starts, and the volume list of kind 16.
constexpr std::size_t RESPONSE_BODY = 30;
// The list takes 4 bytes of count and 100 entries of 8, so it ends at 30 + 4 + 800 = 834, within
// BRESPONSE_NUM_BYTES.
constexpr std::size_t RESPONSE_VOLUMES = 100;
constexpr std::size_t RESPONSE_COUNT_AT = 592;
constexpr std::size_t RESPONSE_VOLUME_AT = 596;

// The header; BuildHeader has cleared the rest of the frame buffer.
std::uint8_t* zmfFrame(Library& library, UserCommand& command, std::uint8_t type, std::uint8_t drive,
                       std::uint16_t numBytes)
{
    // Has to run before any field is stored, since it clears the frame buffer.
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
    // width must not exceed these 80 bytes; BuildBlog uses them all. A field of 6 holding "AB" and
    // a NUL becomes "AB" and four blanks.
    char text[80];
    std::memset(text, ' ', width);
    std::memcpy(text, command.record + offset, strnlen(reinterpret_cast<const char*>(command.record + offset), width));
    AsciiToEbcdicCopy(text, to, width);
}

// n characters of the record from offset in EBCDIC, as they stand.
void putEbcdic(const UserCommand& command, std::size_t offset, std::size_t n, std::uint8_t* to)
{
    // Unlike putText, this neither stops at a NUL nor pads, so bytes behind a NUL are converted
    // too.
    AsciiToEbcdicCopy(reinterpret_cast<const char*>(command.record + offset), to, n);
}

void copyRecord(const UserCommand& command, std::size_t offset, std::size_t n, std::uint8_t* to)
{
    std::memcpy(to, command.record + offset, n);
}

void putBigEndian(std::uint8_t* to, std::uint32_t value, int bytes)
{
    // Fills from the last byte backwards, lowest bits first, whatever the host's byte order:
    // 0x1234 in 2 bytes gives 12 34.
    for (int i = bytes - 1; i >= 0; --i) {
        to[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

// width characters of the frame cut at a NUL, blank-padded and in EBCDIC,
// where they stand.
void convertInPlace(std::uint8_t* at, std::size_t width)
{
    // The text goes through this buffer because source and destination are the same bytes; width
    // is limited to 80 here as well.
    char text[80];
    std::memset(text, ' ', width);
    std::memcpy(text, at, strnlen(reinterpret_cast<const char*>(at), width));
    AsciiToEbcdicCopy(text, at, width);
}

// The volume list: the record's count says how many entries are real (never
// more than the list holds); the rest are blanks.
void putResponseVolumes(const UserCommand& command, std::uint8_t* lm)
{
    // The count goes into the frame as the record has it, even above 100; only the loop below is
    // bounded by the list size.
    copyRecord(command, RESPONSE_COUNT_AT, 4, lm + RESPONSE_BODY);
    std::uint32_t count;
    std::memcpy(&count, command.record + RESPONSE_COUNT_AT, sizeof count);
    for (std::size_t i = 0; i < RESPONSE_VOLUMES; ++i) {
        // Entry 2, for example, goes from record offset 612 to lm + 50: six characters of text,
        // then two bytes copied raw.
        std::uint8_t* entry = lm + RESPONSE_BODY + 4 + 8 * i;
        if (i < count) {
            putText(command, RESPONSE_VOLUME_AT + 8 * i, 6, entry);
            copyRecord(command, RESPONSE_VOLUME_AT + 6 + 8 * i, 2, entry + 6);
        } else {
            // 0x40 is the EBCDIC blank. The entry's last two bytes are not written.
            std::memset(entry, 0x40, 6);
        }
    }
}

// Kinds 17 and 18: a volume and a 60-character text inside the copied block.
void putResponseVolumeText(const UserCommand& command, std::size_t from, std::uint8_t* lm)
{
    copyRecord(command, from, 88, lm + RESPONSE_BODY);
    putText(command, from, 6, lm + 30);
    // Frame and record offsets move together: 28 bytes into the block is lm + 58, and 28 + 60 = 88
    // ends the text exactly at the block's end.
    putText(command, from + 28, 60, lm + 58);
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
        // Codes 0, 4 and 13 share the first text field; only code 4 adds the fields from lm + 35
        // to lm + 59.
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
        // Runs to lm + 234, far beyond BCMD_NUM_BYTES, so the frame buffer has to be larger than
        // the message.
        copyRecord(command, 384, 206, lm + 29);
        break;
    case 29:
        copyRecord(command, 1408, 28, lm + 29);
        break;
    case 28: {
        copyRecord(command, 1396, 4, lm + 29);
        // These two numbers are in host order in the record and big-endian in the frame; memcpy
        // reads them without needing alignment.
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
    // This byte lies directly behind the 80 characters of text, which take record offsets 4 to 83.
    lm[22] = command.record[84];
    putText(command, 4, 80, lm + 26);
}

void BuildBdone(DaemonState&, Library& library, UserCommand& command)
{
    std::uint8_t* lm = zmfFrame(library, command, MSG_BDONE, LmFrame::NO_DRIVE, BDONE_NUM_BYTES);
    copyRecord(command, 4, 4, lm + 22);
    lm[26] = command.record[8];
    // BuildBcmd reads the same record bytes 4 to 8 and 299, but puts the last one at lm[28], not
    // lm[27].
    lm[27] = command.record[299];
}

void BuildBcmdAe(DaemonState&, Library& library, UserCommand& command)
{
    std::uint8_t* lm = zmfFrame(library, command, MSG_BCMD_AE, command.dev, BCMD_AE_NUM_BYTES);
    copyRecord(command, 0, 4, lm + 22);
    lm[26] = command.record[4];
    lm[28] = command.record[1036];
    copyRecord(command, 1037, 48, lm + 29);
    // Tests the code just stored in lm[26]; only these two values carry record byte 6 along.
    if (lm[26] == 0x38 || lm[26] == 0x3E) {
        lm[27] = command.record[6];
    }
}

void BuildBresponse(DaemonState&, Library& library, UserCommand& command)
{
    std::uint8_t* lm = zmfFrame(library, command, MSG_BRESPONSE, LmFrame::NO_DRIVE, BRESPONSE_NUM_BYTES);
    copyRecord(command, 4, 4, lm + 22);
    const std::uint8_t kind = command.record[8];
    lm[26] = kind;
    lm[27] = command.record[299];
    std::uint8_t* body = lm + RESPONSE_BODY;
    switch (kind) {
    case 16:
        putResponseVolumes(command, lm);
        break;
    case 17:
        putResponseVolumeText(command, 1524, lm);
        break;
    case 18:
        putResponseVolumeText(command, 1436, lm);
        break;
    case 30:
        copyRecord(command, 1612, 852, body);
        break;
    case 33:
        // The longest block: it ends at 30 + 868 = 898, two more than BRESPONSE_NUM_BYTES, so the
        // buffer must reach at least that far.
        copyRecord(command, 2464, 868, body);
        putEbcdic(command, 2484, 6, lm + 50);
        // Each 16-byte entry has two texts of 6; its last 4 bytes stay as the block copy left
        // them. Entry 1 starts at record offset 2568 and lm + 134.
        for (std::size_t i = 0; i < 16; ++i) {
            putText(command, 2552 + 16 * i, 6, lm + 118 + 16 * i);
            putText(command, 2558 + 16 * i, 6, lm + 124 + 16 * i);
        }
        break;
    case 35:
        copyRecord(command, 3468, 6, body);
        break;
    case 37:
        copyRecord(command, 3332, 136, body);
        break;
    case 39:
        copyRecord(command, 3474, 10, body);
        break;
    case 40:
        copyRecord(command, 3484, 641, body);
        break;
    case 42:
        copyRecord(command, 4126, 842, body);
        // Offsets run in step with the block, 4127 to lm + 31, so each text replaces its own raw
        // bytes. The byte at lm + 30 stays raw.
        putText(command, 4127, 2, lm + 31);
        putText(command, 4129, 2, lm + 33);
        putText(command, 4131, 2, lm + 35);
        putText(command, 4133, 4, lm + 37);
        break;
    case 57:
        copyRecord(command, 5770, 804, body);
        // Converts what the block copy has just put into the frame: 32 characters at the start of
        // every 100 bytes, at lm + 32, lm + 132 and so on up to lm + 732.
        for (std::size_t i = 0; i < 8; ++i) {
            convertInPlace(lm + 32 + 100 * i, 32);
        }
        break;
    case 58:
        copyRecord(command, 4968, 802, body);
        break;
    default:
        break;
    }
}

void BuildBcmdAa(DaemonState&, Library& library, UserCommand& command)
{
    std::uint8_t* lm = zmfFrame(library, command, MSG_BCMD_AA, command.dev, BCMD_AA_NUM_BYTES);
    const std::uint8_t kind = command.record[4];
    lm[22] = kind;
    // Covers 26 + 70 = 96 bytes, the whole of BCMD_AA_NUM_BYTES; the cases below replace only the
    // text at its front, and other kinds go out raw.
    copyRecord(command, 6, 70, lm + 26);
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
        putText(command, 6, 6, lm + 26);
        break;
    case 6:
    case 8:
        putText(command, 6, 30, lm + 26);
        break;
    case 7:
        // Kind 7 has one extra byte ahead of its text, so the text is read from offset 7, not 6,
        // and overwrites the front of the raw copy.
        lm[23] = command.record[6];
        putEbcdic(command, 7, 30, lm + 26);
        break;
    case 11:
        putText(command, 6, 32, lm + 26);
        break;
    default:
        break;
    }
}

void BuildBcmdAc(DaemonState&, Library& library, UserCommand& command)
{
    std::uint8_t* lm = zmfFrame(library, command, MSG_BCMD_AC, command.dev, BCMD_AC_NUM_BYTES);
    const std::uint8_t kind = command.record[4];
    lm[22] = kind;
    copyRecord(command, 6, 376, lm + 26);
    // Kinds 0 and 1 convert 40 names of 6 characters (240 bytes), kind 2 converts 20 (120 bytes);
    // the rest of the 376 bytes stays raw. For other kinds the loop does not run.
    const std::size_t volumes = kind <= 1 ? 40 : kind == 2 ? 20 : 0;
    for (std::size_t i = 0; i < volumes; ++i) {
        putText(command, 6 + 6 * i, 6, lm + 26 + 6 * i);
    }
    if (kind == 3) {
        lm[23] = command.record[6];
        // Copies the block again from one byte further on, as its first byte has gone to lm[23].
        // With 375 bytes instead of 376 the read still ends at record offset 381.
        copyRecord(command, 7, 375, lm + 26);
    } else if (kind >= 4 && kind <= 7) {
        putText(command, 6, 8, lm + 26);
    }
}
