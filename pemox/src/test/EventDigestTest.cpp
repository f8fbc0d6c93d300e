// The event digest of each kind of library message: the length reported,
// bytes A, B and C, the message id, the data copied, kind, code and marker;
// lengths below the fixed part and messages shorter than their fields are
// refused, and no copy runs past the message.
#include "EventDigest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A message from its type byte: frame offset o is index o - 14.
Bytes message(std::uint8_t type, std::size_t length, std::size_t lengthAt, std::uint16_t field)
{
    // Each byte after the type is 0x40 plus its index, cut to eight bits, so a copied byte shows
    // where it came from. The length field is written last, over the pattern and high byte first:
    // lengthAt 20 with field 12 sets m[6] to 0 and m[7] to 12.
    Bytes m(length, 0);
    m[0] = type;
    for (std::size_t i = 1; i < length; ++i) {
        m[i] = static_cast<std::uint8_t>(0x40 + i);
    }
    m[lengthAt - 14] = static_cast<std::uint8_t>(field >> 8);
    m[lengthAt - 13] = static_cast<std::uint8_t>(field);
    return m;
}

// One message and the record expected from it. For results other than Filled, length and data are
// not compared.
struct DigestCase {
    const char* name;
    Bytes message;
    DigestResult result;
    std::uint32_t kind;
    std::uint32_t code;
    std::uint16_t length;
    Bytes data; // the data field up to its first unwritten byte
    std::uint32_t marker;
};

// Bytes from..from+n of m, after the given leading bytes.
Bytes slice(const Bytes& m, std::size_t from, std::size_t n, Bytes leading = {})
{
    leading.insert(leading.end(), m.begin() + static_cast<long>(from), m.begin() + static_cast<long>(from + n));
    return leading;
}

// The field value is not always the length reported: types 0x12 and 0x15 add 6, so 6 becomes 12.
// The fixed part takes 9 of those, which leaves 3 data bytes from index 15. With the length at
// offset 36, as in MOUNT, the data starts at index 31.
const Bytes CATEGORY = message(0x10, 40, 20, 12);
const Bytes IO_STATION = message(0x12, 40, 20, 6);
const Bytes AVAILABILITY = message(0x15, 40, 20, 6);
const Bytes OPERATOR_SHORT = message(0x11, 32, 20, 4000);
const Bytes DELAYED = message(0x17, 50, 36, 10);
const Bytes MOUNT = message(0x20, 60, 36, 12);

class EventDigestTest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(EventDigestTest, FillsTheRecord)
{
    const DigestCase& row = GetParam();
    // The 0xEE filling shows whether the client's bytes are touched; the rest starts at zero so
    // that unwritten data can be told apart.
    Bytes record(EVENT_RECORD_SIZE, 0xEE);
    std::memset(record.data() + EVENT_CLIENT_PART, 0, EVENT_RECORD_SIZE - EVENT_CLIENT_PART);
    // Starts at 1 so that a call which leaves the marker unset is noticed, since most rows expect
    // 0.
    std::uint32_t marker = 1;
    ASSERT_EQ(FillEventDigest(record.data(), row.message.data(), row.message.size(), 50, &marker), row.result);
    EXPECT_EQ(record[0], 0xEE) << "bytes 0-15 are the client's";
    EXPECT_EQ(RecordWord(record.data(), EVENT_CC), 0u);
    EXPECT_EQ(RecordWord(record.data(), EVENT_KIND), row.kind);
    EXPECT_EQ(RecordWord(record.data(), EVENT_CODE), row.code);
    EXPECT_EQ(marker, row.marker);
    if (row.result != DigestResult::Filled) {
        return;
    }
    std::uint16_t length;
    std::memcpy(&length, record.data() + EVENT_LENGTH, sizeof length);
    EXPECT_EQ(length, row.length);
    const auto data = record.begin() + EVENT_DATA;
    EXPECT_EQ(Bytes(data, data + static_cast<long>(row.data.size())), row.data);
    // The pattern bytes of these short messages are nonzero, so copying one byte too many would
    // show here.
    EXPECT_EQ(data[static_cast<long>(row.data.size())], 0) << "data copied beyond its length";
}

Bytes passthruCompletion()
{
    Bytes m = message(0x20, 60, 36, 20);
    // The type is 0x20 as in MOUNT; only this id bit makes the difference. MOUNT has 0x5B at index
    // 27, whose top bit is clear, so it stays a plain completion.
    m[40 - 14] = 0x00;
    m[41 - 14] = 0x80; // id bit 0x800000
    return m;
}

const Bytes PASSTHRU = passthruCompletion();

// A delayed response or passthru completion is copied whole from its type byte, so its length is
// 22 bytes before the length field plus the field: 10 gives 32 and 20 gives 42. Both also replace
// the code passed in, 50, with 3244 and set the marker to it. PlusSixStillBelowTheFixedPart
// reaches 2 + 6 = 8, one short of 9. MessageEndsBeforeByteC also has length 0, yet reports
// ShortMessage.
INSTANTIATE_TEST_SUITE_P(
    Messages, EventDigestTest,
    ::testing::Values(
        DigestCase{"CategoryChange", CATEGORY, DigestResult::Filled, 2, 50, 12, slice(CATEGORY, 15, 3), 0},
        DigestCase{"IoStationPlusSix", IO_STATION, DigestResult::Filled, 2, 50, 12, slice(IO_STATION, 15, 3), 0},
        DigestCase{"DeviceAvailabilityDriveFirst", AVAILABILITY, DigestResult::Filled, 2, 50, 12,
                   slice(AVAILABILITY, 15, 3, {AVAILABILITY[1]}), 0},
        DigestCase{"CopyStopsAtTheMessageEnd", OPERATOR_SHORT, DigestResult::Filled, 2, 50, 4000,
                   slice(OPERATOR_SHORT, 15, 17), 0},
        DigestCase{"DelayedResponseWholeMessage", DELAYED, DigestResult::Filled, 3, 3244, 32, slice(DELAYED, 0, 32),
                   3244},
        DigestCase{"MountComplete", MOUNT, DigestResult::Filled, 3, 50, 12, slice(MOUNT, 31, 3), 0},
        DigestCase{"PassthruCompletion", PASSTHRU, DigestResult::Filled, 3, 3244, 42, slice(PASSTHRU, 0, 42), 3244},
        DigestCase{"InitialStatusNoData", message(0x51, 50, 20, 0), DigestResult::Filled, 2, 50, 0, {}, 0},
        DigestCase{"ZeroLength", message(0x10, 40, 20, 0), DigestResult::BadLength, 1, 50, 0, {}, 0},
        DigestCase{"LengthBelowTheFixedPart", message(0x10, 40, 20, 5), DigestResult::BadLength, 1, 50, 0, {}, 0},
        DigestCase{"PlusSixStillBelowTheFixedPart", message(0x13, 40, 20, 2), DigestResult::BadLength, 1, 50, 0, {}, 0},
        DigestCase{"MessageEndsBeforeByteC", message(0x20, 31, 36, 0), DigestResult::ShortMessage, 1, 50, 0, {}, 0},
        DigestCase{"OtherType", message(0x54, 40, 20, 9), DigestResult::TraceOnly, 1, 50, 0, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventDigest, DataNeverPassesItsField)
{
    // Both the message and its length exceed the data field, so the field's size is the only limit
    // left. The 16 extra record bytes catch a copy that runs on.
    const Bytes m = message(0x11, 4200, 20, 0xFFFF);
    Bytes record(EVENT_RECORD_SIZE + 16, 0);
    std::uint32_t marker = 0;
    ASSERT_EQ(FillEventDigest(record.data(), m.data(), m.size(), 51, &marker), DigestResult::Filled);
    EXPECT_EQ(record[EVENT_RECORD_SIZE - 1], m[29 - 14 + EVENT_DATA_SIZE - 1]);
    for (std::size_t i = EVENT_RECORD_SIZE; i < record.size(); ++i) {
        EXPECT_EQ(record[i], 0) << "written past the record at " << i;
    }
}

} // namespace

namespace {

// Takes the place of the character conversion. Setting 0x20 turns V into v and leaves digits as
// they are, so converted letters can be recognised.
void lowerCase(std::uint8_t* field, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        field[i] = static_cast<std::uint8_t>(field[i] | 0x20);
    }
}

// Message bytes 4-8 keep their offsets in the ZMF record, while the volumes move from byte 12 to
// byte 9. Only the volumes are checked for conversion.
TEST(ZmfDigest, CommandOfTwoVolumesIsCopiedAndConverted)
{
    Bytes m(40, 0);
    m[0] = 0xA1;
    m[4] = 0x11;
    m[5] = 0x22;
    m[6] = 0x33;
    m[7] = 0x44;
    m[8] = 16;
    const char* volumes = "VOL001VOL002";
    std::memcpy(m.data() + 12, volumes, 12);
    Bytes record(EVENT_RECORD_SIZE, 0);
    ASSERT_EQ(FillZmfDigest(record.data(), m.data(), m.size(), lowerCase), DigestResult::Filled);
    EXPECT_EQ(RecordWord(record.data(), EVENT_KIND), EVENT_KIND_ZMF_A1);
    EXPECT_EQ(RecordWord(record.data(), EVENT_CODE), EVENT_CODE_ZMF);
    const auto zmf = record.begin() + EVENT_ZMF_RECORD;
    EXPECT_EQ(Bytes(zmf + 4, zmf + 9), (Bytes{0x11, 0x22, 0x33, 0x44, 16}));
    EXPECT_EQ(std::string(zmf + 9, zmf + 21), "vol001vol002");
}

// The list is copied from message byte 11 to record byte 6, so byte 29 lands at 6 + 18. It is
// still 0x41, not 0x61, so it did not go through the conversion.
TEST(ZmfDigest, AfListStopsAtTheMessageEnd)
{
    Bytes m(30, 0x41);
    m[0] = 0xAF;
    m[8] = 0x36;
    Bytes record(EVENT_RECORD_SIZE, 0);
    ASSERT_EQ(FillZmfDigest(record.data(), m.data(), m.size(), lowerCase), DigestResult::Filled);
    EXPECT_EQ(RecordWord(record.data(), EVENT_KIND), EVENT_KIND_ZMF_AF);
    const auto zmf = record.begin() + EVENT_ZMF_RECORD;
    EXPECT_EQ(zmf[6 + 18], 0x41) << "message byte 29, the last";
    EXPECT_EQ(zmf[6 + 19], 0x00) << "nothing past the message";
}

// The eight bytes end just before byte 8, which the other two messages fill in.
TEST(ZmfDigest, MessageWithoutItsCommandByteIsRefused)
{
    const Bytes m{0xA1, 0, 0, 0, 1, 2, 3, 4};
    Bytes record(EVENT_RECORD_SIZE, 0);
    EXPECT_EQ(FillZmfDigest(record.data(), m.data(), m.size(), lowerCase), DigestResult::ShortMessage);
}

} // namespace
