/*
 * Translates a client's request record into the order frame the library manager expects, with one
 * builder for each kind of order. Each builder starts with order(), which clears the frame and
 * fills the header and the common part of the order block, and then copies its own fields from
 * fixed record offsets to fixed frame offsets. Numbers are written big-endian and text in EBCDIC,
 * while a few LAVI and LSVA fields are copied byte for byte. Some helpers change the record as
 * they go, by ending or padding its text fields. BuildPrsd is the one builder that can refuse a
 * record.
 */
#include "PlfOrderBuilders.h"

#include "DaemonEbcdic.h"
#include "LmFrame.h"
#include "MessageHeader.h"
#include "RecordFields.h"
#include "TextCopy.h"

#include <cerrno>
#include <cstring>

namespace {

static constexpr const char* TRACE_MODULE = "build";

// Counts the bytes after the two-byte count field, so such a frame covers offsets 0 to 55. An
// 8-byte token at offset 48 ends exactly on its last byte.
constexpr std::uint16_t ORDER_NUM_BYTES = 54;
constexpr std::uint16_t LSVA_NUM_BYTES = 110;
constexpr std::uint16_t LAVI_NUM_BYTES = 56;

// The order block, laid out as the library manager reads it.
constexpr std::size_t ORDER_CODE = LmFrame::OrderRequest::ORDER_BLOCK + LmFrame::OrderBlock::ORDER;
constexpr std::size_t ORDER_FLAGS = LmFrame::OrderRequest::ORDER_BLOCK + LmFrame::OrderBlock::FLAGS;
constexpr std::size_t ORDER_FORMAT = LmFrame::OrderRequest::ORDER_BLOCK + LmFrame::OrderBlock::FORMAT;
constexpr std::uint8_t COMPLETION_WANTED = LmFrame::OrderBlock::MESSAGE_REQUIRED;
constexpr std::uint8_t ORDER_FORMAT_VALUE = 0x10;
constexpr std::size_t ORDER_VOLSER = LmFrame::OrderRequest::ORDER_BLOCK + LmFrame::OrderBlock::VOLSER;
constexpr std::size_t VOLSER_SIZE = LmFrame::OrderBlock::VOLSER_SIZE;
constexpr std::size_t ORDER_TARGET_CATEGORY = LmFrame::OrderRequest::ORDER_BLOCK + LmFrame::OrderBlock::TARGET_CATEGORY;
constexpr std::size_t ORDER_SOURCE_CATEGORY = LmFrame::OrderRequest::ORDER_BLOCK + LmFrame::OrderBlock::SOURCE_CATEGORY;
constexpr std::size_t TOKEN_SIZE = 8;

enum OrderCode : std::uint8_t {
    PLF_MOUNT = LmFrame::OrderBlock::MOUNT,
    PLF_DEMOUNT = LmFrame::OrderBlock::DEMOUNT,
    PLF_LSVC = LmFrame::OrderBlock::SET_VOLUME_CATEGORY,
    PLF_LSVA = 0x04,
    PLF_CANCEL = 0x07,
    PLF_AUDIT = LmFrame::OrderBlock::AUDIT,
    PLF_LSDC = LmFrame::OrderBlock::SET_DEVICE_CATEGORY,
    PLF_RELEASE_CATEGORY = 0x0D,
    PLF_RESERVE_CATEGORY = 0x0E,
    PLF_SET_CATEGORY_ATTR = 0x0F,
    PLF_LAVI = 0x11,
    PLF_PRSD = LmFrame::OrderBlock::READ_SUBSYSTEM_DATA,
};

constexpr std::uint16_t EJECT_CATEGORY = 0xFF10;
constexpr std::uint16_t BULK_EJECT_CATEGORY = 0xFF11;

// Record offsets shared by the mount family.
constexpr std::size_t TARGET_CATEGORY = 16;
constexpr std::size_t SOURCE_CATEGORY = 18;
constexpr std::size_t RECORD_VOLSER = 20;

// Has to run before a builder sets any field, because BuildHeader clears the frame. Whatever a
// builder leaves alone is therefore sent as 0. The returned pointer is the base for all frame
// offsets in the builders; offset 0 is the count field, not the start byte.
std::uint8_t* order(Library& library, UserCommand& command, std::uint8_t code, bool completionWanted,
                    std::uint16_t numBytes = ORDER_NUM_BYTES)
{
    BuildHeader(library, command, 0, 0, numBytes);
    std::uint8_t* lm = LmBytes(command);
    lm[LmFrame::TYPE] = MSG_PLF_REQUEST;
    lm[LmFrame::DRIVE] = command.dev;
    lm[ORDER_CODE] = code;
    lm[ORDER_FLAGS] = completionWanted ? COMPLETION_WANTED : 0;
    lm[ORDER_FORMAT] = ORDER_FORMAT_VALUE;
    return lm;
}

// The volser is cut to 6 characters in the record and sent as it is (a
// short volser keeps its NULs, which the table sends as 0x00).
const char* cutVolser(UserCommand& command, std::size_t offset)
{
    // Overwrites the byte after the volser: with the volser at record offset 20, bytes 20 to 25
    // stay and byte 26 becomes NUL. Use this only where no needed field starts there.
    command.record[offset + VOLSER_SIZE] = '\0';
    return reinterpret_cast<const char*>(command.record + offset);
}

const char* putVolser(UserCommand& command, std::uint8_t* lm, std::size_t recordOffset)
{
    // The returned text points into the record, so it is valid for the trace only as long as the
    // record is.
    const char* volser = cutVolser(command, recordOffset);
    AsciiToEbcdicCopy(command.record + recordOffset, lm + ORDER_VOLSER, VOLSER_SIZE);
    return volser;
}

// A record text field padded with blanks from its first NUL, then sent in EBCDIC.
void putPadded(UserCommand& command, std::size_t recordOffset, std::size_t width, std::uint8_t* lm,
               std::size_t frameOffset)
{
    // The padding is done in the record itself, so a later read of the field sees the blanks too:
    // "AB" in a field of 6 becomes "AB" and four blanks. This differs from putVolser, which sends
    // the NULs of a short volser.
    BlankPad(reinterpret_cast<char*>(command.record + recordOffset), width);
    AsciiToEbcdicCopy(command.record + recordOffset, lm + frameOffset, width);
}

// The record's token, or the library's identifier (blank-padded to 8, as
// the library manager keeps host names) when the record's is empty; the
// ASCII text goes to `text` for the trace.
void putToken(const Library& library, const UserCommand& command, std::size_t recordOffset, std::uint8_t* lm,
              std::size_t frameOffset, char (&text)[TOKEN_SIZE + 1])
{
    // The first byte alone decides. A token that is present is sent with its full 8 bytes and gets
    // no padding here.
    if (command.record[recordOffset] != '\0') {
        std::memcpy(text, command.record + recordOffset, TOKEN_SIZE);
        text[TOKEN_SIZE] = '\0';
        AsciiToEbcdicCopy(command.record + recordOffset, lm + frameOffset, TOKEN_SIZE);
        return;
    }
    std::memset(text, ' ', TOKEN_SIZE);
    // The length is limited to 8, so a longer identifier is cut and a shorter one keeps the blanks
    // set before: "LIB1" is sent as "LIB1" and four blanks.
    std::memcpy(text, library.identifier, strnlen(library.identifier, TOKEN_SIZE));
    text[TOKEN_SIZE] = '\0';
    AsciiToEbcdicCopy(text, lm + frameOffset, TOKEN_SIZE);
}

int cuid(const UserCommand& command)
{
    return command.cuid;
}

int dev(const UserCommand& command)
{
    return command.dev;
}

} // namespace

// Asks for a completion message, as a mount is not finished when the order is accepted. Both
// categories lie before the volser in the record, at 16 and 18, so the NUL that putVolser writes
// at 26 does not touch them.
void BuildMount(DaemonState& state, Library& library, UserCommand& command)
{
    std::uint8_t* lm = order(library, command, PLF_MOUNT, true);
    const char* volser = putVolser(command, lm, RECORD_VOLSER);
    PutBigEndian16(lm, ORDER_TARGET_CATEGORY, RecordU16(command.record, TARGET_CATEGORY));
    PutBigEndian16(lm, ORDER_SOURCE_CATEGORY, RecordU16(command.record, SOURCE_CATEGORY));
    QTRACE(state.trace, library, "PLF_MOUNT, CUID(%d), DEV(%d), VOLSER(%6s)", cuid(command), dev(command), volser);
}

// Uses the mount's record layout but sends no source category; that field of the frame stays 0.
void BuildDemount(DaemonState& state, Library& library, UserCommand& command)
{
    std::uint8_t* lm = order(library, command, PLF_DEMOUNT, true);
    const char* volser = putVolser(command, lm, RECORD_VOLSER);
    PutBigEndian16(lm, ORDER_TARGET_CATEGORY, RecordU16(command.record, TARGET_CATEGORY));
    QTRACE(state.trace, library, "PLF_DEMOUNT, CUID(%d), DEV(%d), VOLSER(%6s)", cuid(command), dev(command), volser);
}

void BuildLsvc(DaemonState& state, Library& library, UserCommand& command)
{
    // Read before the frame is started because the value decides the completion flag: 0xFF10 and
    // 0xFF11 set it, while a change to another category leaves it clear.
    const std::uint16_t target = RecordU16(command.record, TARGET_CATEGORY);
    // Only an eject asks for a completion message.
    std::uint8_t* lm = order(library, command, PLF_LSVC, target == EJECT_CATEGORY || target == BULK_EJECT_CATEGORY);
    const char* volser = putVolser(command, lm, RECORD_VOLSER);
    PutBigEndian16(lm, ORDER_TARGET_CATEGORY, target);
    PutBigEndian16(lm, ORDER_SOURCE_CATEGORY, RecordU16(command.record, SOURCE_CATEGORY));
    QTRACE(state.trace, library, "PLF_LSVC, CUID(%d), DEV(%d), VOLSER(%6s), Target CAT(%04X)", cuid(command),
           dev(command), volser, target);
}

void BuildLsdc(DaemonState& state, Library& library, UserCommand& command)
{
    std::uint8_t* lm = order(library, command, PLF_LSDC, false);
    // Only the low byte of the 32-bit record value fits the field: 0x00000102 would be sent as
    // 0x02.
    lm[47] = static_cast<std::uint8_t>(RecordU32(command.record, 12));
    const std::uint16_t fill = RecordU16(command.record, 16);
    // The two categories go to odd offsets, 49 and 51, so they are written bytewise through
    // PutBigEndian16 and not through a 16-bit pointer.
    PutBigEndian16(lm, 49, fill);
    PutBigEndian16(lm, 51, RecordU16(command.record, 18));
    QTRACE(state.trace, library, "PLF_LSDC, CUID(%d), DEV(%d), CAT(%04X)", cuid(command), dev(command), fill);
}

// The id to cancel goes into the order block at 42 to 45, apart from this order's own message id
// in the header. The type is cut to its low byte at 47, while the trace shows all 32 bits of it.
void BuildCancel(DaemonState& state, Library& library, UserCommand& command)
{
    std::uint8_t* lm = order(library, command, PLF_CANCEL, false);
    const std::uint32_t cancelId = RecordU32(command.record, 12);
    const std::uint32_t cancelType = RecordU32(command.record, 16);
    PutBigEndian32(lm, 42, cancelId);
    lm[47] = static_cast<std::uint8_t>(cancelType);
    QTRACE(state.trace, library, "PLF_CANCEL, CUID(%d), DEV(%d), TYPE(%08X) Cancel ID(%08X)", cuid(command),
           dev(command), static_cast<unsigned>(cancelType), static_cast<unsigned>(cancelId));
}

void BuildAudit(DaemonState& state, Library& library, UserCommand& command)
{
    std::uint8_t* lm = order(library, command, PLF_AUDIT, true);
    const char* volser = putVolser(command, lm, RECORD_VOLSER);
    // In this record offset 16 holds one 32-bit number, not the two categories of the mount
    // family; its low byte is sent. The volser is at 20 as in a mount.
    lm[47] = static_cast<std::uint8_t>(RecordU32(command.record, 16));
    QTRACE(state.trace, library, "PLF_AUDIT, CUID(%d), DEV(%d), VOLSER(%6s)", cuid(command), dev(command), volser);
}

// Here the category is at record offset 12, where BuildReserveCategory has a different field. The
// token at record offset 16 fills frame bytes 41 to 48, and the category follows at 50 with byte
// 49 left 0.
void BuildReleaseCategory(DaemonState& state, Library& library, UserCommand& command)
{
    std::uint8_t* lm = order(library, command, PLF_RELEASE_CATEGORY, false);
    char token[TOKEN_SIZE + 1];
    putToken(library, command, 16, lm, 41, token);
    const std::uint16_t category = RecordU16(command.record, 12);
    PutBigEndian16(lm, 50, category);
    QTRACE(state.trace, library, "PLF_PRSD RELEASE CATEGORY, CUID(%d), DEV(%d), CAT(%04X), TOK(%8s)", cuid(command),
           dev(command), category, token);
}

void BuildReserveCategory(DaemonState& state, Library& library, UserCommand& command)
{
    std::uint8_t* lm = order(library, command, PLF_RESERVE_CATEGORY, false);
    char token[TOKEN_SIZE + 1];
    putToken(library, command, 16, lm, 41, token);
    // The low byte of the first record field goes into the gap between token and category that a
    // release leaves at 0. The category itself comes from record offset 14.
    lm[49] = static_cast<std::uint8_t>(RecordU16(command.record, 12));
    const std::uint16_t category = RecordU16(command.record, 14);
    PutBigEndian16(lm, 50, category);
    QTRACE(state.trace, library, "PLF_PRSD RESERVE CATEGORY, CUID(%d), DEV(%d), CAT(%04X), TOK(%8s)", cuid(command),
           dev(command), category, token);
}

void BuildSetCategoryAttr(DaemonState& state, Library& library, UserCommand& command)
{
    constexpr std::size_t NAME_SIZE = 10;
    std::uint8_t* lm = order(library, command, PLF_SET_CATEGORY_ATTR, false);
    PutBigEndian32(lm, LmFrame::MESSAGE_ID, library.lastMessageId);
    lm[41] = static_cast<std::uint8_t>(RecordU16(command.record, 12));
    const std::uint16_t category = RecordU16(command.record, 14);
    PutBigEndian16(lm, 42, category);
    // The 10 name bytes are sent as they stand, with no blank padding for a short name, and fill
    // frame bytes 44 to 53.
    AsciiToEbcdicCopy(command.record + 16, lm + 44, NAME_SIZE);
    // The field may use all 10 bytes without a NUL, so the trace needs a terminated copy.
    char name[NAME_SIZE + 1];
    std::memcpy(name, command.record + 16, NAME_SIZE);
    name[NAME_SIZE] = '\0';
    QTRACE(state.trace, library, "PLF_PRSD SET CATEGORY ATTR, CUID(%d), DEV(%d), CAT(%04X), NAME(%10s)", cuid(command),
           dev(command), category, name);
}

void BuildLavi(DaemonState& state, Library& library, UserCommand& command)
{
    std::uint8_t* lm = order(library, command, PLF_LAVI, false, LAVI_NUM_BYTES);
    // Pads the volser with blanks, unlike the mount family, where a short volser keeps its NULs.
    putPadded(command, 40, VOLSER_SIZE, lm, ORDER_VOLSER);
    // Copied in the order the bytes have in the record, without conversion to big-endian.
    std::memcpy(lm + 48, command.record + 46, 2);
    lm[50] = command.record[48];
    char volser[VOLSER_SIZE + 1];
    // The trace gets a copy because ending the volser in place would overwrite record byte 46,
    // which belongs to the next field.
    CopyCut(volser, sizeof volser, reinterpret_cast<const char*>(command.record + 40));
    QTRACE(state.trace, library, "PLF_LAVI, CUID(%d), DEV(%d), VOLSER(%6s)", cuid(command), dev(command), volser);
}

// Up to record byte 84 each field moves up by one place, so record 40 lands at frame 41 and record
// 77 at frame 78. Record byte 85 is skipped, and from 86 on both offsets are equal. Keep this
// break in mind when adding a field, since one fixed shift does not fit the whole record.
void BuildLsva(DaemonState& state, Library& library, UserCommand& command)
{
    std::uint8_t* lm = order(library, command, PLF_LSVA, false, LSVA_NUM_BYTES);
    putPadded(command, 40, VOLSER_SIZE, lm, 41);
    putPadded(command, 46, VOLSER_SIZE, lm, 47);
    lm[53] = command.record[52];
    // These four 8-byte text fields are each padded on their own. An empty one is therefore sent
    // as eight EBCDIC blanks, not as zero bytes.
    putPadded(command, 53, 8, lm, 54);
    putPadded(command, 61, 8, lm, 62);
    putPadded(command, 69, 8, lm, 70);
    putPadded(command, 77, 8, lm, 78);
    // The two-byte values are copied unchanged, without the big-endian conversion used by other
    // builders.
    std::memcpy(lm + 86, command.record + 86, 2);
    std::memcpy(lm + 88, command.record + 88, 2);
    lm[90] = command.record[90];
    char volser[VOLSER_SIZE + 1];
    CopyCut(volser, sizeof volser, reinterpret_cast<const char*>(command.record + 40));
    QTRACE(state.trace, library, "PLF_LSVA, CUID(%d), DEV(%d), VOLSER(%6s)", cuid(command), dev(command), volser);
}

// Builds one of ten queries, chosen by the data type at record offset 16. The type is also sent in
// frame byte 47, and the remaining fields depend on it, so the same frame offset can hold
// different things: 48 is a category, a data set number or the start of a token.
int BuildPrsd(DaemonState& state, Library& library, UserCommand& command)
{
    constexpr std::size_t QUERY_VOLSER = 32;
    constexpr std::size_t QUERY_CATEGORY = 20;
    constexpr std::size_t QUERY_RCAT = 22;
    constexpr std::size_t QUERY_TOKEN = 24;
    const std::uint32_t dataType = RecordU32(command.record, 16);
    // Checked before the frame is touched: a refused record leaves the frame as it was. The range
    // also means that the default case below stands for type 10 alone.
    if (dataType < 1 || dataType > 10) {
        return EINVAL;
    }
    std::uint8_t* lm = order(library, command, PLF_PRSD, false);
    lm[47] = static_cast<std::uint8_t>(dataType);
    // Read for every type, but sent only with types 5, 8, 9 and 10.
    const std::uint16_t category = RecordU16(command.record, QUERY_CATEGORY);
    char token[TOKEN_SIZE + 1];
    switch (dataType) {
    case 1:
        QTRACE(state.trace, library, "PLF_PRSD VOLUME, CUID(%d), DEV(%d), VOLSER(%6s)", cuid(command), dev(command),
               putVolser(command, lm, QUERY_VOLSER));
        break;
    case 2:
        QTRACE(state.trace, library, "PLF_PRSD LIBRARY, CUID(%d), DEV(%d)", cuid(command), dev(command));
        break;
    case 3:
        QTRACE(state.trace, library, "PLF_PRSD STATS, CUID(%d), DEV(%d)", cuid(command), dev(command));
        break;
    case 4:
        QTRACE(state.trace, library, "PLF_PRSD INVENTORY, CUID(%d), DEV(%d), VOLSER(%6s)", cuid(command), dev(command),
               putVolser(command, lm, QUERY_VOLSER));
        break;
    case 5: {
        // The sequence number fills frame bytes 50 to 53, directly after the category at 48.
        const std::uint32_t sequence = RecordU32(command.record, 12);
        PutBigEndian16(lm, 48, category);
        PutBigEndian32(lm, 50, sequence);
        QTRACE(state.trace, library, "PLF_PRSD CAT INVENTORY, CUID(%d), DEV(%d), CAT(%04X), SEQ(%08X)", cuid(command),
               dev(command), category, static_cast<unsigned>(sequence));
        break;
    }
    case 6:
        QTRACE(state.trace, library, "PLF_PRSD DEVICE, CUID(%d), DEV(%d)", cuid(command), dev(command));
        break;
    case 7: {
        const char* volser = putVolser(command, lm, QUERY_VOLSER);
        // The highest bit of each group wins; the variant counts only with a data set.
        const std::uint32_t flags = RecordU32(command.record, 0);
        // Flags 0x25 contain 0x04 and 0x01, so the data set is 3; their 0x20 then makes the
        // variant 2. Flags 0x30 name no data set, so both bytes stay 0.
        const std::uint8_t dataSet = (flags & 0x04) ? 3 : (flags & 0x02) ? 2 : (flags & 0x01) ? 1 : 0;
        lm[48] = dataSet;
        if (dataSet != 0) {
            lm[49] = (flags & 0x20) ? 2 : (flags & 0x10) ? 1 : 0;
        }
        QTRACE(state.trace, library, "PLF_PRSD EXPANDED VOLUME, CUID(%d), DEV(%d), VOLSER(%6s)", cuid(command),
               dev(command), volser);
        break;
    }
    case 8:
        PutBigEndian16(lm, 48, category);
        QTRACE(state.trace, library, "PLF_PRSD INVENTORY VOL COUNT, CUID(%d), DEV(%d), CAT(%04X)", cuid(command),
               dev(command), category);
        break;
    case 9:
        // The token takes bytes 48 to 55, so the category goes to 42 here and not to 48 as in
        // types 5 and 8.
        PutBigEndian16(lm, 42, category);
        putToken(library, command, QUERY_TOKEN, lm, 48, token);
        QTRACE(state.trace, library, "PLF_PRSD CAT LIST, CUID(%d), DEV(%d), CAT(%04X), TOK(%8s)", cuid(command),
               dev(command), category, token);
        break;
    default: {
        const std::uint16_t rcat = RecordU16(command.record, QUERY_RCAT);
        // The value from record offset 22 comes first in the frame, at 42, and the category from
        // offset 20 follows at 44, which reverses their order in the record. The trace shows only
        // the first of them.
        PutBigEndian16(lm, 42, rcat);
        PutBigEndian16(lm, 44, category);
        putToken(library, command, QUERY_TOKEN, lm, 48, token);
        QTRACE(state.trace, library, "PLF_PRSD CATTTR, CUID(%d), DEV(%d), RCAT(%04X), TOK(%8s)", cuid(command),
               dev(command), rcat, token);
        break;
    }
    }
    return 0;
}
