// Every frame the daemon builds, byte for byte: the header, the body
// offsets, EBCDIC through the daemon's table, blank padding, and the trace
// line of each builder; then the send flags and queue lengths.
#include "ControlMessageBuilders.h"
#include "MessageHeader.h"
#include "PlfOrderBuilders.h"

#include "RingFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads pairs separated by white space, so extra blanks between joined pieces do no harm: \"00 36
// FE\" gives 0, 54, 254. A word that does not start as a hex number makes stoul throw.
Bytes hex(const std::string& text)
{
    Bytes bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return bytes;
}

// Bytes laid over the client's record at an offset. The same type states the input before a build
// and the expected record after it.
struct Patch {
    std::size_t offset;
    Bytes bytes;
};

// The characters go in as ASCII without a terminating NUL. To include one, pass a string with an
// explicit length, as the Mount case does; an empty string changes nothing and leaves the field 0.
Patch text(std::size_t offset, const std::string& characters)
{
    return {offset, Bytes(characters.begin(), characters.end())};
}

// Record fields are in host byte order while the frame is big-endian, so 0x0123 has to appear in
// the frame as 01 23 whatever the host.
Patch u16(std::size_t offset, std::uint16_t value)
{
    Bytes bytes(2);
    std::memcpy(bytes.data(), &value, 2);
    return {offset, bytes};
}

// Host byte order as in u16: 0x0A0B0C0D in the record becomes 0A 0B 0C 0D in the frame.
Patch u32(std::size_t offset, std::uint32_t value)
{
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return {offset, bytes};
}

using Builder = std::function<void(DaemonState&, Library&, UserCommand&)>;

// One row of the table below: the record going in, the builder to call, and the frame, trace text
// and record changes that must come out.
struct FrameCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    Builder build;
    // Bytes not named here are 0, as the record starts out zeroed.
    std::vector<Patch> record;
    // The whole frame from numBytes on: header and body, as hex.
    std::string frame;
    // A part of the builder's trace line is enough, because it is searched for and not compared
    // whole.
    std::string trace;
    std::vector<Patch> recordAfter; // record bytes the builder must have changed
};

// Leaves ample room for the patches of the table, the highest of which lies at offset 90; patches
// are copied without a bounds check.
constexpr std::size_t RECORD_SIZE = 1116;

// Gives each test a fresh library, command and record, so that a builder can be called directly
// without queue or socket. The fixed values set by the constructor are the ones to look for in the
// expected frames; the builder's trace goes to a ring file in the temporary folder.
class MessageBuildersTest : public ::testing::TestWithParam<FrameCase> {
protected:
    MessageBuildersTest()
    {
        // Created level by level, parents first, as the ring file is read back from below them.
        for (const char* folder : {"/etc", "/var", "/var/log"}) {
            mkdir((dir.path() + folder).c_str(), 0755);
        }
        std::strcpy(library.name, "lib1");
        // Five characters, so the cases that send the identifier in an 8-byte field must show
        // three EBCDIC blanks: C8 D6 E2 E3 C1 40 40 40.
        std::strcpy(library.identifier, "HOSTA");
        // Appears as the origin, the byte after FE.
        library.hostId = 0x05;
        // Four different bytes, so a frame that carries this id, such as Offline, is told apart
        // from those with DE AD BE EF in the same place.
        library.lastMessageId = 0x01020304;
        // The orders name the control unit as destination and the device as drive: 02 at offset 4
        // and 03 at offset 15. Frames for the library as a whole have 00 and FF there.
        command.cuid = 2;
        command.dev = 3;
        // The command only borrows the buffer, so the vector must not be resized while the command
        // is in use.
        command.record = record.data();
    }

    // Gives an empty string if the ring file cannot be read or holds no text; the comparison in
    // the test then fails instead of the access.
    std::string lastTrace() const
    {
        const auto ring = RingFile::read(state.ring.filePath("lib1", 1));
        return ring && !ring->slots.empty() ? ring->texts().back() : "";
    }

    TempDir dir;
    DaemonState state{DaemonOptions{}, DaemonPaths::under(dir.path())};
    Library library{};
    UserCommand command{};
    Bytes record = Bytes(RECORD_SIZE, 0);
};

TEST_P(MessageBuildersTest, BuildsTheFrame)
{
    const auto& param = GetParam();
    // The patches are applied in table order over the zeroed record.
    for (const auto& patch : param.record) {
        std::copy(patch.bytes.begin(), patch.bytes.end(), record.begin() + patch.offset);
    }
    // A stale frame in the command: every byte the builder does not write is 0.
    std::memset(command.frame, 0xAA, sizeof command.frame);
    // The result is not looked at here; a builder that refused would leave the 0xAA bytes and fail
    // the comparisons below.
    param.build(state, library, command);

    const Bytes expected = hex(param.frame);
    // The count leaves out its own two bytes: 54 for an order of 56 bytes. This has to hold before
    // the bytes are compared.
    ASSERT_EQ(FrameNumBytes(command) + 2u, expected.size());
    // One byte stands before the count, so offset n of the frame is command.frame[n + 1].
    EXPECT_EQ(command.frame[0], 0x02);
    const Bytes frame(command.frame + 1, command.frame + 1 + expected.size());
    EXPECT_EQ(frame, expected);
    // Starts right behind the frame. The 0xAA filling must be gone up to the end of the buffer, so
    // nothing of an earlier command remains.
    for (std::size_t i = 1 + expected.size(); i < sizeof command.frame; ++i) {
        ASSERT_EQ(command.frame[i], 0) << "beyond the frame at " << i;
    }
    // For an order with a count of 54 the queue length is 59.
    EXPECT_EQ(QueueLength(command), FrameNumBytes(command) + 5u);
    EXPECT_NE(lastTrace().find(param.trace), std::string::npos) << lastTrace();
    // The text starts with the word build, whatever the frame.
    EXPECT_EQ(lastTrace().substr(0, 6), "build ");
    // Some builders change the client's record in place: Mount turns the seventh character of
    // VOL001X into a NUL, and Lavi pads AB with blanks.
    for (const auto& patch : param.recordAfter) {
        EXPECT_EQ(Bytes(record.begin() + patch.offset, record.begin() + patch.offset + patch.bytes.size()), patch.bytes)
            << "record at " << patch.offset;
    }
}

// Header of a library order to CUID 2, DEV 3 from host 5: numBytes, FE,
// origin, destination, format, page, max pages, 6 zero bytes, type 31,
// drive, DEADBEEF; then 18 zero bytes up to the order block at 38, whose
// bytes after those given are 0 up to the end of the frame.
std::string order(std::size_t numBytes, const std::string& block)
{
    // The count as two hex pairs, high byte first: 54 gives \"00 36\". The text takes 5 characters
    // and a NUL.
    char count[8];
    std::snprintf(count, sizeof count, "%02X %02X", static_cast<unsigned>(numBytes >> 8),
                  static_cast<unsigned>(numBytes & 0xFF));
    // The header is 20 bytes long and 18 zero bytes follow, which puts the block at 20 + 18 = 38.
    std::string frame = std::string(count) + " FE 05 02 00 00 00 00 00 00 00 00 00 31 03 DE AD BE EF" +
                        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " + block;
    const std::size_t given = hex(frame).size();
    // Reports a block that does not fit the stated length, since the loop below can add bytes but
    // not remove any.
    EXPECT_LE(given, numBytes + 2) << block;
    // For the short volser the block has 6 bytes: 38 + 6 = 44 are given, and 12 zeros fill the
    // frame up to 54 + 2 = 56.
    for (std::size_t i = given; i < numBytes + 2; ++i) {
        frame += " 00";
    }
    return frame;
}

const std::string ZEROS_6 = "00 00 00 00 00 00";
// The six characters in EBCDIC, as they appear in the frame; the record has them in ASCII.
const std::string VOL001 = "E5 D6 D3 F0 F0 F1";

// Rows that differ in one detail pin down a rule. The second block byte of SetVolumeCategory is 80
// for the targets FF10 and FF11 but 00 for 0200. Demount sends the category at record offset 16
// and not the one at 18, while Mount sends both. SetDeviceCategory keeps the low byte of 0x1234A5,
// A5. A short volser stays filled with 00 in a mount, but Lavi and Lsva fill with 40. Category
// orders without a token send the library's identifier in its place.
INSTANTIATE_TEST_SUITE_P(
    Frames, MessageBuildersTest,
    ::testing::Values(FrameCase{"Mount",
                                BuildMount,
                                {u16(16, 0x0123), u16(18, 0x4567), text(20, "VOL001X")},
                                order(54, "01 80 10 " + VOL001 + " 01 23 45 67 00 00 00 00 00"),
                                "PLF_MOUNT, CUID(2), DEV(3), VOLSER(VOL001)",
                                {text(20, std::string("VOL001\0", 7))}},
                      FrameCase{"MountOfAShortVolserKeepsItsNuls",
                                BuildMount,
                                {text(20, "AB1")},
                                order(54, "01 80 10 C1 C2 F1"),
                                "VOLSER(   AB1)",
                                {}},
                      FrameCase{"Demount",
                                BuildDemount,
                                {u16(16, 0xFF00), u16(18, 0x1111), text(20, "VOL001")},
                                order(54, "02 80 10 " + VOL001 + " FF 00 00 00 00 00 00 00 00"),
                                "PLF_DEMOUNT, CUID(2), DEV(3), VOLSER(VOL001)",
                                {}},
                      FrameCase{"SetVolumeCategory",
                                BuildLsvc,
                                {u16(16, 0x0200), u16(18, 0x0100), text(20, "VOL001")},
                                order(54, "03 00 10 " + VOL001 + " 02 00 01 00 00 00 00 00 00"),
                                "PLF_LSVC, CUID(2), DEV(3), VOLSER(VOL001), Target CAT(0200)",
                                {}},
                      FrameCase{"SetVolumeCategoryToEject",
                                BuildLsvc,
                                {u16(16, 0xFF10), text(20, "VOL001")},
                                order(54, "03 80 10 " + VOL001 + " FF 10 00 00 00 00 00 00 00"),
                                "Target CAT(FF10)",
                                {}},
                      FrameCase{"SetVolumeCategoryToBulkEject",
                                BuildLsvc,
                                {u16(16, 0xFF11), text(20, "VOL001")},
                                order(54, "03 80 10 " + VOL001 + " FF 11 00 00 00 00 00 00 00"),
                                "Target CAT(FF11)",
                                {}},
                      FrameCase{"SetDeviceCategory",
                                BuildLsdc,
                                {u32(12, 0x1234A5), u16(16, 0x0300), u16(18, 0x0400)},
                                order(54, "0C 00 10 00 00 00 00 00 00 A5 00 03 00 04 00 00 00"),
                                "PLF_LSDC, CUID(2), DEV(3), CAT(0300)",
                                {}},
                      FrameCase{"Cancel",
                                BuildCancel,
                                {u32(12, 0x0A0B0C0D), u32(16, 2)},
                                order(54, "07 00 10 00 0A 0B 0C 0D 00 02 00 00 00 00 00 00 00"),
                                "PLF_CANCEL, CUID(2), DEV(3), TYPE(00000002) Cancel ID(0A0B0C0D)",
                                {}},
                      FrameCase{"Audit",
                                BuildAudit,
                                {u32(16, 0x0101), text(20, "VOL001")},
                                order(54, "0A 80 10 " + VOL001 + " 01 00 00 00 00 00 00 00 00"),
                                "PLF_AUDIT, CUID(2), DEV(3), VOLSER(VOL001)",
                                {}},
                      FrameCase{"ReleaseCategoryWithToken",
                                BuildReleaseCategory,
                                {u16(12, 0x0500), text(16, "TOKEN123")},
                                order(54, "0D 00 10 E3 D6 D2 C5 D5 F1 F2 F3 00 05 00 00 00 00"),
                                "PLF_PRSD RELEASE CATEGORY, CUID(2), DEV(3), CAT(0500), TOK(TOKEN123)",
                                {}},
                      FrameCase{"ReserveCategoryWithoutTokenSendsTheIdentifier",
                                BuildReserveCategory,
                                {u16(12, 0x0007), u16(14, 0x0600)},
                                order(54, "0E 00 10 C8 D6 E2 E3 C1 40 40 40 07 06 00 00 00 00"),
                                "PLF_PRSD RESERVE CATEGORY, CUID(2), DEV(3), CAT(0600), TOK(HOSTA   )",
                                {}},
                      FrameCase{"SetCategoryAttributeCarriesTheLastMessageId",
                                BuildSetCategoryAttr,
                                {u16(12, 0x0009), u16(14, 0x0700), text(16, "SCRATCH")},
                                "00 36 FE 05 02 00 00 00 00 00 00 00 00 00 31 03 01 02 03 04"
                                " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                " 0F 00 10 09 07 00 E2 C3 D9 C1 E3 C3 C8 00 00 00 00 00",
                                "PLF_PRSD SET CATEGORY ATTR, CUID(2), DEV(3), CAT(0700), NAME(   SCRATCH)",
                                {}},
                      FrameCase{"LaviPadsWithBlanks",
                                BuildLavi,
                                {text(40, "AB"), text(46, "\x12\x34"), text(48, "\x56")},
                                order(56, "11 00 10 C1 C2 40 40 40 40 00 12 34 56 00 00 00 00 00 00"),
                                "PLF_LAVI, CUID(2), DEV(3), VOLSER(AB    )",
                                {text(40, "AB    ")}},
                      FrameCase{"Lsva",
                                BuildLsva,
                                {text(40, "VOL001"), text(46, "V2"), text(52, "\x77"), text(53, "F1"),
                                 text(61, "FIELD2XX"), text(69, ""), text(77, "Z"), text(86, "\x01\x02"),
                                 text(88, "\x03\x04"), text(90, "\x05")},
                                order(110, "04 00 10 " + VOL001 + " E5 F2 40 40 40 40 77" + " C6 F1 40 40 40 40 40 40" +
                                               " C6 C9 C5 D3 C4 F2 E7 E7" + " 40 40 40 40 40 40 40 40" +
                                               " E9 40 40 40 40 40 40 40" + " 01 02 03 04 05"),
                                "PLF_LSVA, CUID(2), DEV(3), VOLSER(VOL001)",
                                {text(46, "V2    ")}},
                      FrameCase{"PrsdVolume",
                                BuildPrsd,
                                {u32(16, 1), text(32, "VOL0019")},
                                order(54, "18 00 10 " + VOL001 + " 01 00 00 00 00 00 00 00 00"),
                                "PLF_PRSD VOLUME, CUID(2), DEV(3), VOLSER(VOL001)",
                                {text(32, std::string("VOL001\0", 7))}},
                      FrameCase{"PrsdLibrary",
                                BuildPrsd,
                                {u32(16, 2)},
                                order(54, "18 00 10 00 00 00 00 00 00 02 00 00 00 00 00 00 00 00"),
                                "PLF_PRSD LIBRARY, CUID(2), DEV(3)",
                                {}},
                      FrameCase{"PrsdStatistics",
                                BuildPrsd,
                                {u32(16, 3)},
                                order(54, "18 00 10 00 00 00 00 00 00 03 00 00 00 00 00 00 00 00"),
                                "PLF_PRSD STATS, CUID(2), DEV(3)",
                                {}},
                      FrameCase{"PrsdInventory",
                                BuildPrsd,
                                {u32(16, 4), text(32, "VOL001")},
                                order(54, "18 00 10 " + VOL001 + " 04 00 00 00 00 00 00 00 00"),
                                "PLF_PRSD INVENTORY, CUID(2), DEV(3), VOLSER(VOL001)",
                                {}},
                      FrameCase{"PrsdCategoryInventory",
                                BuildPrsd,
                                {u32(12, 0x11223344), u32(16, 5), u16(20, 0x0800)},
                                order(54, "18 00 10 00 00 00 00 00 00 05 08 00 11 22 33 44 00 00"),
                                "PLF_PRSD CAT INVENTORY, CUID(2), DEV(3), CAT(0800), SEQ(11223344)",
                                {}},
                      FrameCase{"PrsdDevice",
                                BuildPrsd,
                                {u32(16, 6)},
                                order(54, "18 00 10 00 00 00 00 00 00 06 00 00 00 00 00 00 00 00"),
                                "PLF_PRSD DEVICE, CUID(2), DEV(3)",
                                {}},
                      FrameCase{"PrsdExpandedVolumeHighestBitsWin",
                                BuildPrsd,
                                {u32(0, 0x05 | 0x10 | 0x20), u32(16, 7), text(32, "VOL001")},
                                order(54, "18 00 10 " + VOL001 + " 07 03 02 00 00 00 00 00 00"),
                                "PLF_PRSD EXPANDED VOLUME, CUID(2), DEV(3), VOLSER(VOL001)",
                                {}},
                      FrameCase{"PrsdExpandedVolumeVariantNeedsADataSet",
                                BuildPrsd,
                                {u32(0, 0x08), u32(16, 7), text(32, "VOL001")},
                                order(54, "18 00 10 " + VOL001 + " 07 00 00 00 00 00 00 00 00"),
                                "PLF_PRSD EXPANDED VOLUME",
                                {}},
                      FrameCase{"PrsdVolumeCount",
                                BuildPrsd,
                                {u32(16, 8), u16(20, 0x0900)},
                                order(54, "18 00 10 00 00 00 00 00 00 08 09 00 00 00 00 00 00 00"),
                                "PLF_PRSD INVENTORY VOL COUNT, CUID(2), DEV(3), CAT(0900)",
                                {}},
                      FrameCase{"PrsdCategoryList",
                                BuildPrsd,
                                {u32(16, 9), u16(20, 0x0A00), text(24, "TOKEN123")},
                                order(54, "18 00 10 00 0A 00 00 00 00 09 E3 D6 D2 C5 D5 F1 F2 F3"),
                                "PLF_PRSD CAT LIST, CUID(2), DEV(3), CAT(0A00), TOK(TOKEN123)",
                                {}},
                      FrameCase{"PrsdCategoryAttributesWithTheIdentifier",
                                BuildPrsd,
                                {u32(16, 10), u16(20, 0x0B00), u16(22, 0x0C00)},
                                order(54, "18 00 10 00 0C 00 0B 00 00 0A C8 D6 E2 E3 C1 40 40 40"),
                                "PLF_PRSD CATTTR, CUID(2), DEV(3), RCAT(0C00), TOK(HOSTA   )",
                                {}},
                      FrameCase{"QueryMid",
                                BuildQueryMid,
                                {u32(12, 0x00ABCDEF)},
                                "00 1A FE 05 02 00 00 00 00 00 00 00 00 00 38 03 DE AD BE EF 00 00 00 00 00 AB CD EF",
                                "QUERY_MID, CUID(2), DEV(3), QID(00ABCDEF)",
                                {}},
                      FrameCase{"Offline",
                                BuildOffline,
                                {},
                                "00 17 FE 05 00 00 00 00 00 00 00 00 00 00 32 FF 01 02 03 04 00 00 00 00 00",
                                "PLF_OFFLINE (0x32), CUID(0), DEV(255)",
                                {}},
                      FrameCase{"InitRequestPadsTheHostName",
                                BuildInitRequest,
                                {},
                                "00 1D FE 05 00 01 06 00 00 00 00 00 00 00 80 FF 00 00 00 00"
                                " C8 D6 E2 E3 C1 40 40 40 00 00 02",
                                "PLF_INIT_REQ (0x80), CUID(0), DEV(255)",
                                {}},
                      FrameCase{"InitAttachPage",
                                [](DaemonState& s, Library& l, UserCommand& c) { BuildInitAttach(s, l, c, 3); },
                                {},
                                "00 12 FE 05 00 01 03 00 00 00 00 00 00 00 82 FF DE AD BE EF",
                                "PLF_INIT_ATTACH (0x82), CUID(0), DEV(255)",
                                {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A suite of its own, because TEST_F and TEST_P cannot share one. It reuses the fixture without a
// parameter, so GetParam() must not be called in these tests.
class BuilderRulesTest : public MessageBuildersTest {};

TEST_F(BuilderRulesTest, InitRequestWithExtendedFeatures)
{
    DaemonOptions options;
    options.extendedInit = true;
    // The options are passed in when the state is built, so the fixture's own state cannot be
    // switched over; this second one shares its folder.
    DaemonState extended(options, DaemonPaths::under(dir.path()));
    // Exactly 8 characters fill the name field with no room for padding, the opposite of the HOSTA
    // case.
    std::strcpy(library.identifier, "EIGHTCHR");
    BuildInitRequest(extended, library, command);
    // Offset 6 of the frame, where the init request without this option has 06.
    EXPECT_EQ(command.frame[1 + 6], 14);
    // The name field is at 20 to 27 of the frame; the added 1 skips the byte before the count.
    EXPECT_EQ(Bytes(command.frame + 1 + 20, command.frame + 1 + 28), hex("C5 C9 C7 C8 E3 C3 C8 D9"));
}

TEST_F(BuilderRulesTest, QueryMidStoresTheQueriedIdOtherOrdersThePlaceholder)
{
    std::uint32_t id = 0x12345678;
    // Host byte order, as a client would leave it in its record.
    std::memcpy(record.data() + 12, &id, 4);
    BuildQueryMid(state, library, command);
    EXPECT_EQ(command.qid, 0x12345678u);
    // The same command is built again on purpose: the qid stored by the query must be replaced, or
    // a later answer could be matched to an old id.
    BuildMount(state, library, command);
    EXPECT_EQ(command.qid, PLACEHOLDER_ID);
}

TEST_F(BuilderRulesTest, PrsdRefusesAnUnknownDataType)
{
    // The table covers the types 1 to 10. These are the neighbours on either side, 0 and 11, and
    // the largest value the field can hold.
    for (std::uint32_t type : {0u, 11u, 0xFFFFFFFFu}) {
        std::memcpy(record.data() + 16, &type, 4);
        std::memset(command.frame, 0xAA, sizeof command.frame);
        EXPECT_EQ(BuildPrsd(state, library, command), EINVAL) << type;
        // The first byte still has its filling, so the type is checked before the frame is
        // started.
        EXPECT_EQ(command.frame[0], 0xAA) << type;
    }
}

// The flags that SetSendFlags must derive, 0 or 1, beside the builder whose frame they come from.
struct FlagsCase {
    const char* name;
    Builder build;
    int completeAtSend, needsOnline, refusedWhileInitialising, initRequest;
};

// Separate from the parameterised suite for the same reason as BuilderRulesTest.
class SendFlagsTest : public MessageBuildersTest {};

TEST_F(SendFlagsTest, ByFrame)
{
    // Orders to a device need an online library. Lavi and Lsva do not, but are refused during
    // initialisation. The init frames carry neither restriction, as they have to pass while the
    // library is still offline, and Offline alone is complete once sent.
    const FlagsCase cases[] = {
        {"Mount", BuildMount, 0, 1, 0, 0},
        {"Prsd",
         [](DaemonState& s, Library& l, UserCommand& c) {
             // The zeroed record would mean type 0, which BuildPrsd refuses without writing a
             // frame. Type 2 is valid and needs no volser.
             std::uint32_t type = 2;
             std::memcpy(c.record + 16, &type, 4);
             BuildPrsd(s, l, c);
         },
         0, 1, 0, 0},
        {"QueryMid", BuildQueryMid, 0, 1, 0, 0},
        {"Lavi", BuildLavi, 0, 0, 1, 0},
        {"Lsva", BuildLsva, 0, 0, 1, 0},
        {"InitRequest", BuildInitRequest, 0, 0, 0, 1},
        {"InitAttach", [](DaemonState& s, Library& l, UserCommand& c) { BuildInitAttach(s, l, c, 0); }, 0, 0, 0, 0},
        {"Offline", BuildOffline, 1, 0, 0, 0},
    };
    for (const auto& row : cases) {
        // A new command for each row, so that no flag or frame byte is left over from the row
        // before. The record is shared, and the type written by the Prsd row stays in it.
        UserCommand fresh{};
        fresh.record = record.data();
        fresh.needsOnline = 1; // the handlers' default, replaced by the frame's flags
        // The frame must be built first, since SetSendFlags is given nothing but the command.
        row.build(state, library, fresh);
        SetSendFlags(fresh);
        // The row's name is added to each check, as all rows run inside one test.
        EXPECT_EQ(fresh.completeAtSend, row.completeAtSend) << row.name;
        EXPECT_EQ(fresh.needsOnline, row.needsOnline) << row.name;
        EXPECT_EQ(fresh.refusedWhileInitialising, row.refusedWhileInitialising) << row.name;
        EXPECT_EQ(fresh.initRequest, row.initRequest) << row.name;
    }
}

} // namespace
