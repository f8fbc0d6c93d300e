/*
 * Checks the medium changer model by feeding it state text and raw SCSI commands and comparing the
 * saved text, reply data and sense bytes. Most tests start from a fresh changer in its default
 * state, so the addresses, volume and identity strings they expect come from that default. The
 * refused state lines and the moves are tables of cases, each run as a test of its own.
 */
#include "MediumChanger.h"

#include "BadStateLine.h"

#include <gtest/gtest.h>

namespace {

// Builds a 12-byte MOVE MEDIUM command with the addresses high byte first: source 0x1001 becomes
// 0x10, 0x01 in bytes 4 and 5, and the destination follows in bytes 6 and 7. Bytes 2 and 3 stay 0,
// the address of the robot.
std::vector<unsigned char> move(unsigned source, unsigned destination)
{
    return {0xA5,
            0,
            0,
            0,
            static_cast<unsigned char>(source >> 8),
            static_cast<unsigned char>(source),
            static_cast<unsigned char>(destination >> 8),
            static_cast<unsigned char>(destination),
            0,
            0,
            0,
            0};
}

TEST(MediumChanger, SavedStateReadsBackUnchanged)
{
    // The default slots are 0x1000 to 0x1005, so the two added addresses are free. The blank at
    // the start of the quoted volume must survive.
    MediumChanger changer(MediumChanger::defaultState() + "slot 0x1010 ?\nslot 0x1011 \" BLANK\"\n"
                                                          "fault 0xa5 check 5 0x3b 0x0e times 2\n");
    const std::string saved = changer.save();
    // Saved text is compared with saved text, because the input need not be in the form save()
    // writes. A line lost on the first load would be missing from both, hence the searches below.
    EXPECT_EQ(MediumChanger(saved).save(), saved);
    EXPECT_NE(saved.find("slot 0x1010 ?\n"), std::string::npos);
    EXPECT_NE(saved.find("slot 0x1011 \" BLANK\"\n"), std::string::npos);
    EXPECT_NE(saved.find("drive 0x0100 - \"ZULD    07250P1C00000000000013000120\"\n"), std::string::npos);
    EXPECT_NE(saved.find("fault 0xa5 check 5 0x3b 0x0e times 2\n"), std::string::npos);
}

class BadChangerState : public testing::TestWithParam<BadLine> {};

TEST_P(BadChangerState, NamesTheLine)
{
    // The case is loaded without the default state, so an address is taken only if the case itself
    // names it before.
    expectRefused<MediumChanger>(GetParam().line + "\n", GetParam().message);
}

// AddressTwice holds two lines, of which the second must fail. 0x10000 is the first address that
// no longer fits in 16 bits and gets the same message as a duplicate.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadChangerState,
    testing::Values(BadLine{"UnknownSetting", "shelf 1", "unknown setting in line \"shelf 1\""},
                    BadLine{"SlotWithoutVolume", "slot 0x1000", "missing value in line \"slot 0x1000\""},
                    BadLine{"AddressTwice", "slot 0x1000 -\nslot 0x1000 -", "element address not free"},
                    BadLine{"AddressTooLarge", "slot 0x10000 -", "element address not free"},
                    BadLine{"UnterminatedQuote", "drive 0x100 - \"ZULD", "unterminated quote"},
                    BadLine{"VendorDataTooLong", "vendordata " + std::string(200, '0'), "vendor data beyond"},
                    BadLine{"BadFault", "fault 0xa5 explode", "fault line"}),
    badLineName);

struct MoveCase {
    const char* name;
    unsigned source, destination;
    unsigned char asc, ascq; // 0, 0: the move is done
};

std::ostream& operator<<(std::ostream& os, const MoveCase& c)
{
    return os << c.name;
}

class MoveMedium : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveMedium, MovesOrAnswersWithItsSense)
{
    const MoveCase& c = GetParam();
    MediumChanger changer;
    const ScsiReply reply = changer.execute(cdbRequest(move(c.source, c.destination)));
    if (c.asc == 0) {
        EXPECT_EQ(reply.status, ScsiStatus::GOOD);
        // A finished move must show at both ends: the source is empty and the destination holds
        // the volume. The cases that succeed start from slot 0x1000, whose default volume is the
        // one named here.
        EXPECT_FALSE(changer.element(static_cast<std::uint16_t>(c.source))->full);
        EXPECT_EQ(changer.element(static_cast<std::uint16_t>(c.destination))->volume, "JT0001JA");
        return;
    }
    ASSERT_EQ(reply.status, ScsiStatus::CHECK_CONDITION);
    // Bytes 12 and 13 are read below, so shorter sense data has to stop the test here.
    ASSERT_GE(reply.sense.size(), 14u);
    // The low four bits of byte 2 are the sense key, 5 for an illegal request; the bits above are
    // flags.
    EXPECT_EQ(reply.sense[2] & 0x0F, 5);
    EXPECT_EQ(reply.sense[12], c.asc);
    EXPECT_EQ(reply.sense[13], c.ascq);
}

// 0x3B/0x0E is an empty source, 0x3B/0x0D a full destination and 0x21/0x01 an invalid element
// address. Address 0 exists, but it is the robot itself and no place to put a volume.
INSTANTIATE_TEST_SUITE_P(Elements, MoveMedium,
                         testing::Values(MoveCase{"SlotToDrive", 0x1000, 0x0100, 0, 0},
                                         MoveCase{"SlotToStation", 0x1000, 0x0010, 0, 0},
                                         MoveCase{"SourceEmpty", 0x1003, 0x0100, 0x3B, 0x0E},
                                         MoveCase{"DestinationFull", 0x1000, 0x1001, 0x3B, 0x0D},
                                         MoveCase{"NoSuchElement", 0x1000, 0x7777, 0x21, 0x01},
                                         MoveCase{"ToTheRobot", 0x1000, 0x0000, 0x21, 0x01}),
                         [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(MediumChanger, ElementAddressPageGivesFirstAddressAndCountOfEachKind)
{
    MediumChanger changer;
    const ScsiReply reply = changer.execute(cdbRequest({0x1A, 0x08, 0x1D, 0, 255, 0}, 255));
    ASSERT_EQ(reply.status, ScsiStatus::GOOD);
    // The first byte counts what follows it, 0x17 = 23 of 24 bytes, and the page's 0x12 counts its
    // last 18. Then come address and count for the robot (0, 1), slots (0x1000, 6), stations
    // (0x0010, 2) and drives (0x0100, 2).
    const std::vector<unsigned char> expected{0x17, 0, 0, 0,    0x1D, 0x12, 0x00, 0x00, 0, 1, 0x10, 0x00,
                                              0,    6, 0, 0x10, 0,    2,    0x01, 0x00, 0, 2, 0,    0};
    EXPECT_EQ(reply.data, expected);
}

TEST(MediumChanger, ElementStatusCarriesVolumeTagsAndIdentifiers)
{
    MediumChanger changer;
    const ScsiReply reply = changer.execute(cdbRequest({0xB8, 0x14, 0x01, 0x00, 0, 1, 0x01, 0, 1, 0, 0, 0}, 256));
    ASSERT_EQ(reply.status, ScsiStatus::GOOD);
    // Status header, page header, element descriptor, volume tag, and an identifier of 4 header
    // and 36 text bytes. The descriptor starts at 16, so the identifier header is at 16 + 48 = 64
    // and its text at 68.
    ASSERT_EQ(reply.data.size(), 8u + 8u + 12u + 36u + 40u);
    EXPECT_EQ(reply.data[16], 0x01);
    EXPECT_EQ(reply.data[17], 0x00);
    // The lowest bit is the full flag: the default drive is empty, yet its volume tag field still
    // takes up its 36 bytes.
    EXPECT_EQ(reply.data[18] & 0x01, 0);
    EXPECT_EQ(reply.data[16 + 48 + 3], 36);
    EXPECT_EQ(std::string(reply.data.begin() + 16 + 52, reply.data.begin() + 16 + 52 + 8), "ZULD    ");
}

TEST(MediumChanger, AnswersUnknownCommandsWithIllegalRequest)
{
    MediumChanger changer;
    const ScsiReply reply = changer.execute(cdbRequest({0x08, 0, 0, 0, 0, 0}));
    ASSERT_EQ(reply.status, ScsiStatus::CHECK_CONDITION);
    EXPECT_EQ(reply.sense[2] & 0x0F, 5);
    EXPECT_EQ(reply.sense[12], 0x20);
    // The command is known but page 0x3F, the request for all pages, is not served: the sense is
    // 0x24, invalid field, instead of 0x20, unknown operation.
    const ScsiReply page = changer.execute(cdbRequest({0x1A, 0x08, 0x3F, 0, 255, 0}, 255));
    EXPECT_EQ(page.sense[12], 0x24);
}

TEST(MediumChanger, InquiryGivesIdentityAndVendorBytes)
{
    MediumChanger changer;
    const ScsiReply reply = changer.execute(cdbRequest({0x12, 0, 0, 0, 128, 0}, 128));
    ASSERT_EQ(reply.data.size(), 128u);
    EXPECT_EQ(reply.data[0], 0x08);
    // Vendor and product fill fixed fields of 8 and 16 bytes padded with blanks; the vendor's own
    // bytes start at 36.
    EXPECT_EQ(std::string(reply.data.begin() + 8, reply.data.begin() + 32), "ZULD    ZLIB7241L32     ");
    EXPECT_EQ(std::string(reply.data.begin() + 36, reply.data.begin() + 50), "LLSN0000012345");
}

} // namespace
