#include "EventDigest.h"

#include <algorithm>
#include <cstring>

namespace {

// Message positions are frame offsets; the message starts at the type byte.
constexpr std::size_t TYPE_AT = 14;
// The fixed part a "length - 9" rests on.
constexpr std::uint32_t FIXED_PART = 9;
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

struct Layout {
    std::size_t lengthAt; // frame offsets
    std::size_t byteA;
    std::size_t idAt;
    std::size_t byteC;
    std::size_t dataAt;
};

const Layout UNSOLICITED{20, 22, 24, 28, 29};
const Layout COMPLETION{36, 38, 40, 45, 45};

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
    SetRecordWord(record, EVENT_KIND, EVENT_KIND_TIME_OUT);
    if (length == 0) {
        return DigestResult::ShortMessage;
    }
    const std::uint8_t type = message[0];
    const bool unsolicited = type >= 0x10 && type <= 0x16;
    const bool delayed = type == 0x17;
    const bool completion = type >= 0x20 && type <= 0x23;
    if (type == 0x51) {
        SetRecordWord(record, EVENT_KIND, EVENT_KIND_UNSOLICITED);
        return DigestResult::Filled;
    }
    if (!unsolicited && !delayed && !completion) {
        return DigestResult::TraceOnly;
    }
    const Layout& layout = unsolicited ? UNSOLICITED : COMPLETION;
    if (length <= at(layout.byteC)) {
        return DigestResult::ShortMessage;
    }
    const std::uint32_t field = bigEndian16(message, layout.lengthAt);
    if (field == 0) {
        return DigestResult::BadLength;
    }
    DataWriter data(record, message, length);
    if (delayed) {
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
    const bool plusSix = type >= 0x12 && type <= 0x15;
    const std::uint32_t reported = plusSix ? field + 6 : field;
    if (reported < FIXED_PART) {
        return DigestResult::BadLength;
    }
    setHead(record, message, layout, reported);
    if (type == 0x15 || type == 0x16) {
        data.copy(at(15), 1);
    }
    data.copy(at(layout.dataAt), reported - FIXED_PART);
    SetRecordWord(record, EVENT_KIND, EVENT_KIND_UNSOLICITED);
    return DigestResult::Filled;
}
