/*
 * Turns raw library messages into the fixed-layout record that a client's event wait receives.
 * FillEventDigest sorts a message by its type byte, picks one of two layouts, checks that the
 * fixed fields are present and then writes head, data, kind and code; FillZmfDigest works from one
 * field plan per command byte instead. Numbers are big-endian in the message and in host byte
 * order in the record. The writer classes cut their copies to the message and the record, so a
 * length field that claims too much only shortens the data.
 */
#include "EventDigest.h"

#include <algorithm>
#include <cstring>

namespace {

// Message positions are frame offsets; the message starts at the type byte.
constexpr std::size_t TYPE_AT = 14;
// The fixed part a "length - 9" rests on.
constexpr std::uint32_t FIXED_PART = 9;
// Bit 23 of the id, which is the top bit of its second byte.
constexpr std::uint32_t PASSTHRU_ID_BIT = 0x800000;

std::size_t at(std::size_t frameOffset)
{
    return frameOffset - TYPE_AT;
}

std::uint32_t bigEndian16(const std::uint8_t* message, std::size_t frameOffset)
{
    const std::uint8_t* p = message + at(frameOffset);
    return (std::uint32_t{p[0]} << 8) | p[1];
}

std::uint32_t bigEndian32(const std::uint8_t* message, std::size_t frameOffset)
{
    const std::uint8_t* p = message + at(frameOffset);
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Appends up to n message bytes from position `from` to the data field,
// never past the message or the field.
class DataWriter {
public:
    DataWriter(std::uint8_t* record, const std::uint8_t* message, std::size_t length)
        : record_(record), message_(message), length_(length)
    {
    }
    void copy(std::size_t from, std::size_t n)
    {
        // Must come first: with from beyond the message, length_ - from would wrap to a huge
        // count. The other subtraction can't wrap, because used_ grows only by counts already cut
        // to the space left.
        if (from >= length_) {
            return;
        }
        n = std::min({n, length_ - from, EVENT_DATA_SIZE - used_});
        std::memcpy(record_ + EVENT_DATA + used_, message_ + from, n);
        used_ += n;
    }

private:
    std::uint8_t* record_;
    const std::uint8_t* message_;
    std::size_t length_;
    std::size_t used_ = 0;
};

// Where a message family keeps its fields. In both layouts dataAt - lengthAt is 9 (29 - 20 and 45
// - 36), the value of FIXED_PART: the length counts from its own field, so length - 9 bytes of
// data remain.
struct Layout {
    std::size_t lengthAt; // frame offsets
    std::size_t byteA;
    std::size_t idAt;
    std::size_t byteC;
    std::size_t dataAt;
};

const Layout UNSOLICITED{20, 22, 24, 28, 29};
// byteC and dataAt are the same offset here, so the byte stored as EVENT_BYTE_C is also the first
// byte of the data part.
const Layout COMPLETION{36, 38, 40, 45, 45};

// Reads without bounds checks: the caller must have made sure that the message reaches
// layout.byteC, the highest offset used. The record has two bytes for the length and takes its low
// 16 bits.
void setHead(std::uint8_t* record, const std::uint8_t* message, const Layout& layout, std::uint32_t length)
{
    const auto length16 = static_cast<std::uint16_t>(length);
    std::memcpy(record + EVENT_LENGTH, &length16, sizeof length16);
    record[EVENT_BYTE_A] = message[at(layout.byteA)];
    record[EVENT_BYTE_B] = message[at(layout.byteA + 1)];
    const std::uint32_t id = bigEndian32(message, layout.idAt);
    std::memcpy(record + EVENT_MESSAGE_ID, &id, sizeof id);
    record[EVENT_BYTE_C] = message[at(layout.byteC)];
}

} // namespace

std::uint32_t RecordWord(const std::uint8_t* record, std::size_t offset)
{
    // Copied rather than read through a cast pointer, so the record needs no alignment.
    std::uint32_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

void SetRecordWord(std::uint8_t* record, std::size_t offset, std::uint32_t value)
{
    std::memcpy(record + offset, &value, sizeof value);
}

DigestResult FillEventDigest(std::uint8_t* record, const std::uint8_t* message, std::size_t length,
                             std::uint32_t eventCode, std::uint32_t* marker)
{
    *marker = 0;
    SetRecordWord(record, EVENT_CC, 0);
    SetRecordWord(record, EVENT_CODE, eventCode);
    // Kind 1 stays in place when the function returns for an empty message, a type without digest,
    // missing fixed fields or a zero length.
    SetRecordWord(record, EVENT_KIND, EVENT_KIND_TIME_OUT);
    if (length == 0) {
        return DigestResult::ShortMessage;
    }
    const std::uint8_t type = message[0];
    const bool unsolicited = type >= 0x10 && type <= 0x16;
    const bool delayed = type == 0x17;
    const bool completion = type >= 0x20 && type <= 0x23;
    // Nothing beyond the type byte is read for 0x51, so a message of one byte is enough.
    if (type == 0x51) {
        SetRecordWord(record, EVENT_KIND, EVENT_KIND_UNSOLICITED);
        return DigestResult::Filled;
    }
    if (!unsolicited && !delayed && !completion) {
        return DigestResult::TraceOnly;
    }
    const Layout& layout = unsolicited ? UNSOLICITED : COMPLETION;
    // byteC is the last fixed offset in both layouts, so this one test covers the fixed reads
    // below. An unsolicited message needs at least 15 bytes, the other types at least 32.
    if (length <= at(layout.byteC)) {
        return DigestResult::ShortMessage;
    }
    const std::uint32_t field = bigEndian16(message, layout.lengthAt);
    if (field == 0) {
        return DigestResult::BadLength;
    }
    DataWriter data(record, message, length);
    if (delayed) {
        // The record gets the message from its type byte on, not just the data part. The length
        // field is at message index 22 (36 - 14), so a field of 30 reports 52 bytes; the copy
        // stops sooner if fewer arrived.
        const std::uint32_t reported = field + 22;
        setHead(record, message, layout, reported);
        data.copy(0, reported);
        SetRecordWord(record, EVENT_KIND, EVENT_KIND_DELAYED);
        SetRecordWord(record, EVENT_CODE, EVENT_CODE_DELAYED_RESPONSE);
        *marker = EVENT_MARKER_DELAYED;
        return DigestResult::Filled;
    }
    if (completion) {
        SetRecordWord(record, EVENT_KIND, EVENT_KIND_DELAYED);
        // A completion whose id has this bit is passed on like type 0x17, with the
        // delayed-response code and the marker. Other completions keep eventCode and marker 0.
        if (bigEndian32(message, layout.idAt) & PASSTHRU_ID_BIT) {
            const std::uint32_t reported = field + 22;
            setHead(record, message, layout, reported);
            data.copy(0, reported);
            SetRecordWord(record, EVENT_CODE, EVENT_CODE_DELAYED_RESPONSE);
            *marker = EVENT_MARKER_DELAYED;
        } else {
            if (field < FIXED_PART) {
                return DigestResult::BadLength;
            }
            setHead(record, message, layout, field);
            data.copy(at(layout.dataAt), field - FIXED_PART);
        }
        return DigestResult::Filled;
    }
    // These types get 6 added to their length field before the check. With a field of 20, type
    // 0x12 reports 26 and copies up to 17 data bytes, while type 0x10 reports 20 and copies up to
    // 11.
    const bool plusSix = type >= 0x12 && type <= 0x15;
    const std::uint32_t reported = plusSix ? field + 6 : field;
    if (reported < FIXED_PART) {
        return DigestResult::BadLength;
    }
    setHead(record, message, layout, reported);
    // For these two types message byte 1 comes first in the data field and the next copy appends
    // behind it. The reported length does not count this extra byte.
    if (type == 0x15 || type == 0x16) {
        data.copy(at(15), 1);
    }
    data.copy(at(layout.dataAt), reported - FIXED_PART);
    SetRecordWord(record, EVENT_KIND, EVENT_KIND_UNSOLICITED);
    return DigestResult::Filled;
}

namespace {

// Copies of message bytes into the ZMF record, bounded by both.
class ZmfWriter {
public:
    ZmfWriter(std::uint8_t* zmf, const std::uint8_t* message, std::size_t length,
              void (*convert)(std::uint8_t*, std::size_t))
        : zmf_(zmf), message_(message), length_(length), convert_(convert)
    {
    }
    void copy(std::size_t to, std::size_t from, std::size_t n)
    {
        if (from >= length_ || to >= EVENT_ZMF_RECORD_SIZE) {
            return;
        }
        n = std::min({n, length_ - from, EVENT_ZMF_RECORD_SIZE - to});
        std::memcpy(zmf_ + to, message_ + from, n);
    }
    // The conversion covers all n bytes even when a short message filled fewer, so the rest of the
    // field must already hold bytes that convert can take.
    void text(std::size_t to, std::size_t from, std::size_t n)
    {
        copy(to, from, n);
        if (to + n <= EVENT_ZMF_RECORD_SIZE) {
            convert_(zmf_ + to, n);
        }
    }
    void convertAt(std::size_t at, std::size_t n)
    {
        if (at + n <= EVENT_ZMF_RECORD_SIZE) {
            convert_(zmf_ + at, n);
        }
    }
    // 16-bit big-endian message value stored in native order.
    void half(std::size_t to, std::size_t from)
    {
        // Tests both bytes of the value, so half a number is never stored. The target is not
        // checked: callers pass fixed positions well inside the record.
        if (from + 1 < length_) {
            const std::uint16_t value = static_cast<std::uint16_t>((message_[from] << 8) | message_[from + 1]);
            std::memcpy(zmf_ + to, &value, sizeof value);
        }
    }
    // Reads back from the record, not from the message.
    std::uint8_t at(std::size_t i) const { return zmf_[i]; }

private:
    std::uint8_t* zmf_;
    const std::uint8_t* message_;
    std::size_t length_;
    void (*convert_)(std::uint8_t*, std::size_t);
};

// In the copies below the first number is a record position, the second a message index. Each
// parameter field has its own place in the record, and parameters start at message index 12,
// behind the command byte at 8. Command 16, for instance, puts two converted 6-byte texts at 9 and
// 15. An unknown command leaves just the common head.
void fillA1(ZmfWriter& w, std::uint8_t command)
{
    w.copy(4, 4, 4);
    w.copy(8, 8, 1);
    switch (command) {
    case 0:
    case 4:
    case 12:
    case 13:
    case 17:
    case 18:
        w.text(9, 12, 6);
        break;
    case 16:
        w.text(9, 12, 6);
        w.text(15, 18, 6);
        break;
    case 5:
        w.copy(22, 12, 8);
        break;
    case 6:
        w.copy(30, 12, 70);
        break;
    case 11:
        w.copy(100, 12, 3);
        break;
    case 14:
        w.copy(167, 12, 1);
        break;
    case 15:
        w.copy(103, 12, 1);
        w.copy(104, 13, 31);
        w.copy(135, 44, 32);
        break;
    case 28:
        w.half(168, 12);
        w.half(170, 14);
        break;
    case 34:
        w.copy(172, 12, 32);
        w.copy(204, 44, 32);
        break;
    case 35:
        w.half(236, 12);
        w.half(238, 14);
        w.half(240, 16);
        w.copy(242, 18, 1);
        break;
    case 36:
        w.copy(243, 12, 1);
        w.half(244, 13);
        break;
    case 40:
        w.copy(246, 12, 1);
        break;
    case 42:
        w.copy(247, 12, 1);
        break;
    case 43:
        w.copy(248, 12, 32);
        break;
    case 55:
        w.copy(280, 12, 18);
        break;
    case 58:
        w.copy(298, 12, 1);
        break;
    default:
        break;
    }
}

void fillAf(ZmfWriter& w, std::uint8_t command)
{
    w.copy(0, 4, 4);
    w.copy(4, 8, 1);
    switch (command) {
    case 0x26:
    case 0x27:
    case 0x36:
        w.copy(6, 11, 1015);
        // The list entries are converted one by one because the layouts differ. Command 0x26 has a
        // text every 8 bytes from 6 on, with 2 bytes between texts left as they came; 0x27 has
        // them back to back from 11 on. Command 0x36 fails the loop condition at once and stays
        // unconverted.
        for (std::size_t i = 0; i < 100 && command != 0x36; ++i) {
            w.convertAt(command == 0x26 ? 6 + 8 * i : 11 + 6 * i, 6);
        }
        break;
    case 0x38:
        w.copy(6, 9, 1);
        // Message byte 10 is skipped, so from here on record position p holds message byte p + 4.
        w.copy(7, 11, 1014);
        w.convertAt(12, 1);
        w.convertAt(13, 8);
        w.convertAt(21, 10);
        break;
    case 0x3E:
        w.copy(6, 9, 1);
        w.copy(7, 11, 1014);
        // The byte copied to position 6 tells which parts are text: up to 3 both fields, 4 to 7
        // the first one, above that neither.
        if (w.at(6) <= 3) {
            w.convertAt(8, 8);
            w.convertAt(16, 70);
        } else if (w.at(6) <= 7) {
            w.convertAt(8, 8);
        }
        break;
    default:
        break;
    }
}

} // namespace

DigestResult FillZmfDigest(std::uint8_t* record, const std::uint8_t* message, std::size_t length,
                           void (*convert)(std::uint8_t* field, std::size_t n))
{
    SetRecordWord(record, EVENT_CC, 0);
    SetRecordWord(record, EVENT_CODE, EVENT_CODE_ZMF);
    if (length <= 8) {
        SetRecordWord(record, EVENT_KIND, EVENT_KIND_TIME_OUT);
        return DigestResult::ShortMessage;
    }
    ZmfWriter writer(record + EVENT_ZMF_RECORD, message, length, convert);
    // Any type other than 0xA1 is handled as 0xAF, so the caller must pass only these two. The
    // kind tells them apart, as both get the same event code.
    if (message[0] == 0xA1) {
        SetRecordWord(record, EVENT_KIND, EVENT_KIND_ZMF_A1);
        fillA1(writer, message[8]);
    } else {
        SetRecordWord(record, EVENT_KIND, EVENT_KIND_ZMF_AF);
        fillAf(writer, message[8]);
    }
    return DigestResult::Filled;
}
