// The eight read-subsystem-data responses byte for byte: the shared prefix,
// each body field at its offset, the fixed values, and the setters that
// must not write outside their fields.
#include "CategoryInventoryResponse05.h"
#include "DeviceDataResponse06.h"
#include "EmulatorConfig.h"
#include "ExpandedVolumeDataResponse07.h"
#include "ExpectedFrame.h"
#include "InventoryDataResponse04.h"
#include "LibraryInformationResponse02.h"
#include "LibraryStatisticResponse03.h"
#include "VolumeCountDataResponse08.h"
#include "VolumeDataResponse01.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = ExpectedFrame::Bytes;

// These five values differ from one another and from 0, so a header field written at another
// field's offset, or left out, shows up in the byte comparison.
constexpr std::uint8_t ORIGIN = 3;
constexpr std::uint8_t DESTINATION = 7;
constexpr std::uint32_t MESSAGE_ID = 0x03000021u;
constexpr std::uint32_t PLF_MESSAGE_ID = 0x83000102u;
constexpr std::uint8_t CHANNEL_ADAPTER = 0x5A;

// EmulatorConfig::current() is shared by the whole process, and most expectations here count on
// its default library sequence number 2. Resetting it after each test keeps a number such as 99999
// from reaching the next one.
class ResponseFrames : public ::testing::Test {
protected:
    void TearDown() override { EmulatorConfig::current() = EmulatorConfig(); }

    static void setLsn(const char* lsn)
    {
        // Starting from the defaults keeps an earlier case's options from mixing with this one. No
        // message from the parser means the number was accepted; the assertion only leaves this
        // helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        EmulatorConfig::current() = EmulatorConfig();
        const char* argv[] = {"zuld6261", "-ls", lsn};
        std::ostringstream messages;
        EmulatorConfig::current().parseCommandLine(3, argv, messages, nullptr);
        ASSERT_EQ(messages.str(), "");
    }

    // The header fields as an order sets them before sending.
    static void address(SubsystemDataResponse& r)
    {
        r.setHeader(0xFE);
        r.setOrigin(ORIGIN);
        r.setDestination(DESTINATION);
        r.setMessageId(MESSAGE_ID);
        r.setChannelAdapter(CHANNEL_ADAPTER);
        r.setPLFMessageId(PLF_MESSAGE_ID);
    }

    // Runs after a case has called its setters: the header fields go in last, then execute() must
    // return 0 before the frame is compared.
    static Bytes sent(SubsystemDataResponse& r)
    {
        address(r);
        EXPECT_EQ(r.execute(), 0);
        return ExpectedFrame::of(r);
    }

    // The shared prefix of a response of that shape.
    static ExpectedFrame prefix(unsigned short numBytes, std::uint8_t type, std::uint8_t drive, std::uint16_t word,
                                std::uint8_t infoType)
    {
        // The word at 36 is passed in because it does not follow from numBytes by one fixed
        // difference: 88 goes with 0x34 (52), while 84 and 64 both go with 0x20 (32). Bytes not
        // set here or by the caller are expected as ExpectedFrame's constructor leaves them.
        ExpectedFrame f(numBytes, type, ORIGIN, DESTINATION, drive, MESSAGE_ID);
        f.byteAt(35, CHANNEL_ADAPTER).number(36, 2, word).byteAt(38, 0x10).byteAt(39, infoType);
        f.number(40, 4, PLF_MESSAGE_ID);
        return f;
    }
};

// Every class with nothing set but its constructor's values: length, frame
// type, drive, data header, and the fixed body values (library sequence
// number 2).
TEST_F(ResponseFrames, EachClassWithItsConstructorValues)
{
    // The response is built by a function, so the table can hold seven different classes behind
    // one base pointer, and each object is created only when its case runs.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SubsystemDataResponse>()> make;
        ExpectedFrame expected;
    };
    // Bytes 56-59 and 64 belong to setTotalCells and setNumSubSystemIds, so 2210 and 32 are only
    // starting values. Bytes 67, 68 and 76 are expected unchanged even after all the setters used
    // in the next test.
    ExpectedFrame library = prefix(100, 0x04, 0xFF, 0x0040, 2);
    library.number(50, 2, 0x6261).number(52, 4, 2).number(56, 4, 2210).byteAt(64, 32);
    library.byteAt(67, 0x01).byteAt(68, 0xF8).byteAt(76, 0x05);
    ExpectedFrame inventory = prefix(1054, 0x04, 0x00, 0x03FC, 4);
    inventory.number(45, 3, 2);
    ExpectedFrame category = prefix(1056, 0x05, 0x00, 0x03FE, 5);
    category.number(45, 3, 2);
    ExpectedFrame count = prefix(54, 0x04, 0xFF, 0x0012, 8);
    count.number(44, 4, 2);
    // Response 03 is not in this table because its counter moves with each response, so no fixed
    // frame would match it; StatisticsResponse reads the counter back instead.
    const Case cases[] = {
        {"volume data 01", [] { return std::make_unique<VolumeDataResponse01>(); }, prefix(88, 0x01, 0xFF, 0x0034, 1)},
        {"library information 02 (frame type 04)",
         [] { return std::make_unique<LibraryInformationResponse02>(getLibrarySequenceNumber()); }, library},
        {"inventory 04", [] { return std::make_unique<InventoryDataResponse04>(getLibrarySequenceNumber()); },
         inventory},
        {"category inventory 05",
         [] { return std::make_unique<CategoryInventoryResponse05>(getLibrarySequenceNumber()); }, category},
        {"device data 06", [] { return std::make_unique<DeviceDataResponse06>(); }, prefix(84, 0x06, 0xFF, 0x0020, 6)},
        {"expanded volume data 07", [] { return std::make_unique<ExpandedVolumeDataResponse07>(); },
         prefix(64, 0x07, 0xFF, 0x0020, 7)},
        {"volume count 08 (frame type 04)",
         [] { return std::make_unique<VolumeCountDataResponse08>(getLibrarySequenceNumber()); }, count},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SubsystemDataResponse> r = c.make();
        EXPECT_EQ(sent(*r), c.expected.bytes) << c.name;
    }
}

// Each setter writes its field, big-endian or as EBCDIC, and nothing else.
TEST_F(ResponseFrames, SettersWriteTheirFields)
{
    // The zero byte in the middle shows that setVolser takes six bytes and does not stop at a
    // terminator: the 'Z' behind it must still arrive, as EBCDIC 0xE9. setVolume treats its text
    // differently, see InventoryRecords.
    const Bytes serial = {'A', 'B', '1', '2', '\0', 'Z'};
    // Eleven bytes from offset 24 fill 24-34 and end right before the channel adapter at 35. They
    // are expected as they are, without conversion to EBCDIC.
    const Bytes pathGroup = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // build yields the bytes really sent, while expect adds only the fields the case sets to a
    // fresh prefix. As whole frames are compared, a setter that also touches a neighbouring byte
    // fails its case.
    struct Case {
        const char* name;
        std::function<Bytes()> build;
        std::function<void(ExpectedFrame&)> expect;
        unsigned short numBytes;
        std::uint8_t type, drive;
        std::uint16_t word;
        std::uint8_t infoType;
    };
    const Case cases[] = {
        {"01 attributes, serial, category",
         [&] {
             VolumeDataResponse01 r;
             r.setAttributes(0x2F21);
             r.setVolser(serial.data());
             r.setCategory(0x0100);
             return sent(r);
         },
         [](ExpectedFrame& f) {
             f.number(45, 2, 0x2F21).raw(47, {0xC1, 0xC2, 0xF1, 0xF2, 0x00, 0xE9}).number(53, 2, 0x0100);
         },
         88, 0x01, 0xFF, 0x0034, 1},
        {"01 path group id",
         [&] {
             VolumeDataResponse01 r;
             r.setPathGroupID(pathGroup.data());
             return sent(r);
         },
         [&](ExpectedFrame& f) { f.raw(24, pathGroup); }, 88, 0x01, 0xFF, 0x0034, 1},
        {"02 every state and count",
         [] {
             LibraryInformationResponse02 r(getLibrarySequenceNumber());
             r.setOperationalState(0x8000);
             r.setFunctionalState(0x11);
             r.setNumIOStations(0x22);
             r.setIOStationStatus(0x33);
             r.setMachineType(0x1234);
             // Replaces the number given to the constructor. The setter takes all four bytes, far
             // above the five digits the settings allow, so the limit lies in the settings and not
             // in this field.
             r.setLsn(0xA1B2C3D4u);
             r.setTotalCells(0x01020304u);
             r.setAvailableCells(0x05060708u);
             r.setNumSubSystemIds(0x44);
             return sent(r);
         },
         [](ExpectedFrame& f) {
             f.number(45, 2, 0x8000).byteAt(47, 0x11).byteAt(48, 0x22).byteAt(49, 0x33).number(50, 2, 0x1234);
             f.number(52, 4, 0xA1B2C3D4u).number(56, 4, 0x01020304u).number(60, 4, 0x05060708u).byteAt(64, 0x44);
             f.byteAt(67, 0x01).byteAt(68, 0xF8).byteAt(76, 0x05);
         },
         100, 0x04, 0xFF, 0x0040, 2},
        {"06 serial, categories, status, class",
         [&] {
             DeviceDataResponse06 r;
             r.setVolser(serial.data());
             r.setMountedCategory(0x0102);
             r.setAssignedCategory(0x0304);
             r.setDeviceStatus(0xF2);
             r.setDeviceClass(0x26);
             r.setExtDeviceStatus(0x99);
             return sent(r);
         },
         [](ExpectedFrame& f) {
             // The serial's offset differs between the responses: 46 here, 47 in 01 and 50 in 07.
             // An offset cannot be carried over from one class to another.
             f.raw(46, {0xC1, 0xC2, 0xF1, 0xF2, 0x00, 0xE9}).number(52, 2, 0x0102).number(54, 2, 0x0304);
             f.byteAt(56, 0xF2).byteAt(57, 0x26).byteAt(58, 0x99);
         },
         84, 0x06, 0xFF, 0x0020, 6},
        {"07 status, attribute, serial, category",
         [&] {
             ExpandedVolumeDataResponse07 r;
             r.setVolumeStatus(0x0A0B);
             r.setVolumeAttribute(0x2000);
             r.setVolser(serial.data());
             r.setCategory(0xFF00);
             return sent(r);
         },
         [](ExpectedFrame& f) {
             f.number(46, 2, 0x0A0B).number(48, 2, 0x2000).raw(50, {0xC1, 0xC2, 0xF1, 0xF2, 0x00, 0xE9});
             f.number(56, 2, 0xFF00);
         },
         64, 0x07, 0xFF, 0x0020, 7},
        {"07 null serial leaves the field 0",
         [] {
             ExpandedVolumeDataResponse07 r;
             r.setVolser(nullptr);
             return sent(r);
         },
         [](ExpectedFrame&) {}, 64, 0x07, 0xFF, 0x0020, 7},
        {"08 count and category",
         [] {
             VolumeCountDataResponse08 r(getLibrarySequenceNumber());
             r.setNumVolumes(250);
             r.setCategory(0x0100);
             return sent(r);
         },
         [](ExpectedFrame& f) { f.number(44, 4, 2).number(48, 4, 250).number(52, 2, 0x0100); }, 54, 0x04, 0xFF, 0x0012,
         8},
        {"08 negative count goes out as 0",
         [] {
             VolumeCountDataResponse08 r(getLibrarySequenceNumber());
             // Simply converted to 32 bits, -5 would go out as 0xFFFFFFFB, a count of over four
             // thousand million. The expected frame therefore names only the sequence number and
             // leaves bytes 48-51 at 0.
             r.setNumVolumes(-5);
             return sent(r);
         },
         [](ExpectedFrame& f) { f.number(44, 4, 2); }, 54, 0x04, 0xFF, 0x0012, 8},
        {"08 count above the field's range goes out as its largest value",
         [] {
             VolumeCountDataResponse08 r(getLibrarySequenceNumber());
             // One more than four bytes can hold. Cutting it to the low 32 bits would give 0,
             // which reads as no volumes at all, so the setter has to limit the value to
             // 0xFFFFFFFF.
             r.setNumVolumes(0x100000000LL);
             return sent(r);
         },
         [](ExpectedFrame& f) { f.number(44, 4, 2).number(48, 4, 0xFFFFFFFFu); }, 54, 0x04, 0xFF, 0x0012, 8},
    };
    for (const Case& c : cases) {
        ExpectedFrame expected = prefix(c.numBytes, c.type, c.drive, c.word, c.infoType);
        c.expect(expected);
        EXPECT_EQ(c.build(), expected.bytes) << c.name;
    }
}

// Three volumes and a terminator: records 0-2 filled, record 3 category 0,
// six EBCDIC blanks and no attributes, records 4-99 all 0; an index outside
// 0-99 and a negative count change nothing.
TEST_F(ResponseFrames, InventoryRecords)
{
    struct Case {
        const char* name;
        bool categoryInventory;
    };
    const Case cases[] = {{"inventory 04", false}, {"category inventory 05", true}};
    // The same records go into both classes, since the category inventory is used through a
    // pointer to InventoryDataResponse04 and is expected to share its record layout.
    for (const Case& c : cases) {
        std::unique_ptr<InventoryDataResponse04> r;
        if (c.categoryInventory) {
            // The category and its sequence are set through the derived pointer before the move: r
            // has the base type, and cat is empty afterwards.
            auto cat = std::make_unique<CategoryInventoryResponse05>(getLibrarySequenceNumber());
            cat->setCategory(0x0100);
            cat->setCategorySequence(0x01020304u);
            r = std::move(cat);
        } else {
            r = std::make_unique<InventoryDataResponse04>(getLibrarySequenceNumber());
        }
        r->setNumVolumes(-1);
        r->setVolume(0, 0x0100, "V00001", 0x00, 0x20);
        // A serial longer than six characters is cut, so only "LONGER" arrives and the attribute
        // bytes behind it stay intact. The shorter "AB" below is filled up with zero bytes, not
        // with EBCDIC blanks.
        r->setVolume(1, 0xFF10, "LONGERNAME", 0x01, 0x10);
        r->setVolume(2, 0x0000, "AB", 0x00, 0x20);
        r->setVolume(3, 0, "      ", 0, 0);
        // Without a range check these would hit other fields. Index -1 would start at 54 - 10 =
        // 44, over the library sequence number, and 100 at 54 + 1000 = 1054, over the category
        // inventory's own sequence number; 101 and -100000 would land further outside.
        for (int outside : {-1, 100, 101, -100000}) {
            r->setVolume(outside, 0xFFFF, "XXXXXX", 0xFF, 0xFF);
        }

        ExpectedFrame expected =
            c.categoryInventory ? prefix(1056, 0x05, 0x00, 0x03FE, 5) : prefix(1054, 0x04, 0x00, 0x03FC, 4);
        expected.number(45, 3, 2);
        // A record takes ten bytes from 54 + 10 * index: two for the category, six for the serial,
        // one for each attribute. Record 1 thus starts at 64, record 2 at 74 and record 3 at 84,
        // with its serial at 86.
        expected.number(54, 2, 0x0100).ebcdic(56, "V00001").byteAt(62, 0x00).byteAt(63, 0x20);
        expected.number(64, 2, 0xFF10).ebcdic(66, "LONGER").byteAt(72, 0x01).byteAt(73, 0x10);
        // The explicit length 6 keeps the zero bytes in the string; built from the literal alone
        // it would end after "AB".
        expected.number(74, 2, 0x0000).ebcdic(76, std::string("AB\0\0\0\0", 6)).byteAt(83, 0x20);
        expected.raw(86, {0x40, 0x40, 0x40, 0x40, 0x40, 0x40});
        if (c.categoryInventory) {
            // Only the category inventory carries these two fields: its category in front of the
            // records and its sequence number right behind record 99. In the plain inventory the
            // same offsets are expected to hold nothing set.
            expected.number(52, 2, 0x0100).number(1054, 4, 0x01020304u);
        }
        EXPECT_EQ(sent(*r), expected.bytes) << c.name;
    }
}

// Record 99 is the last inside the frame: it ends right before the
// category inventory's sequence number.
TEST_F(ResponseFrames, LastRecordEndsBeforeTheSequenceNumber)
{
    CategoryInventoryResponse05 r(getLibrarySequenceNumber());
    r.setCategorySequence(0xA0B0C0D0u);
    // Starts at 54 + 99 * 10 = 1044 and fills up to 1053. The sequence number is set first, so a
    // record written one byte too long would damage it and be seen.
    r.setVolume(99, 0x1234, "LAST01", 0x56, 0x78);
    ExpectedFrame expected = prefix(1056, 0x05, 0x00, 0x03FE, 5);
    expected.number(45, 3, 2).number(1044, 2, 0x1234).ebcdic(1046, "LAST01").byteAt(1052, 0x56).byteAt(1053, 0x78);
    expected.number(1054, 4, 0xA0B0C0D0u);
    EXPECT_EQ(sent(r), expected.bytes);
}

// The library sequence number in each of its forms, up to the largest the
// settings take: 3 bytes at 45 (04, 05), 4 bytes at 52 (02) and at 44 (08),
// right-aligned text at 62 (03).
TEST_F(ResponseFrames, LibrarySequenceNumberInEachForm)
{
    // text is the number right-aligned in twelve characters, the width of bytes 62-73: eleven
    // blanks before "2", seven before "99999".
    struct Case {
        const char* lsn;
        std::uint32_t value;
        std::string text;
    };
    const Case cases[] = {
        {"2", 2, "           2"},
        {"0", 0, "           0"},
        {"99999", 99999, "       99999"},
    };
    for (const Case& c : cases) {
        // Has to come before the responses are built, because each constructor receives the number
        // as an argument and would not see a later change of the settings.
        ASSERT_NO_FATAL_FAILURE(setLsn(c.lsn));
        InventoryDataResponse04 inventory(getLibrarySequenceNumber());
        CategoryInventoryResponse05 category(getLibrarySequenceNumber());
        LibraryInformationResponse02 library(getLibrarySequenceNumber());
        VolumeCountDataResponse08 count(getLibrarySequenceNumber());
        LibraryStatisticResponse03 statistics(getLibrarySequenceNumber());
        const Bytes i = sent(inventory);
        const Bytes k = sent(category);
        const Bytes l = sent(library);
        const Bytes n = sent(count);
        const Bytes s = sent(statistics);
        // 99999 is 0x01869F, so the three bytes are 01 86 9F and the four-byte form below is 00 01
        // 86 9F. It is the case that needs the third byte; a field filled from 16 bits only would
        // lose the 01.
        const Bytes three = {static_cast<std::uint8_t>(c.value >> 16), static_cast<std::uint8_t>(c.value >> 8),
                             static_cast<std::uint8_t>(c.value)};
        const Bytes four = {static_cast<std::uint8_t>(c.value >> 24), three[0], three[1], three[2]};
        // The slice begins at 44, one byte before the three-byte field, to show that the number
        // does not spill into the byte in front of it.
        EXPECT_EQ(Bytes(i.begin() + 44, i.begin() + 48), (Bytes{0, three[0], three[1], three[2]})) << c.lsn;
        EXPECT_EQ(Bytes(k.begin() + 44, k.begin() + 48), (Bytes{0, three[0], three[1], three[2]})) << c.lsn;
        EXPECT_EQ(Bytes(l.begin() + 52, l.begin() + 56), four) << c.lsn;
        EXPECT_EQ(Bytes(n.begin() + 44, n.begin() + 48), four) << c.lsn;
        EXPECT_EQ(Bytes(s.begin() + 62, s.begin() + 74), ExpectedFrame::toEbcdic(c.text)) << c.lsn;
    }
}

// A sequence number that does not fit the five-digit text of the init and
// configuration responses is refused by the settings, so no response ever
// carries a cut one.
TEST_F(ResponseFrames, OversizedLibrarySequenceNumberIsRefused)
{
    const char* argv[] = {"zuld6261", "-ls", "100000"};
    std::ostringstream messages;
    // 100000 is the first number with six digits. setLsn is not used here since it asserts that
    // the parser says nothing; this test needs the message, and the default 2 must survive the
    // refused option.
    EmulatorConfig::current().parseCommandLine(3, argv, messages, nullptr);
    EXPECT_EQ(messages.str(), "error: missing number for option -ls\n");
    EXPECT_EQ(EmulatorConfig::current().getLibrarySequenceNumber(), 2);
}

// The statistics response: the report counter, the library's identity, the
// sequence number as text, every counter behind it 0. The counter counts up
// by one per response.
TEST_F(ResponseFrames, StatisticsResponse)
{
    LibraryStatisticResponse03 first(getLibrarySequenceNumber());
    LibraryStatisticResponse03 second(getLibrarySequenceNumber());
    // first is sent before second, in the order they were built, so the counters must follow each
    // other whether a number is taken when building or when sending.
    const Bytes a = sent(first);
    const Bytes b = sent(second);
    // Read back from the frame because earlier responses in the same process may have moved the
    // counter. Only the step from one response to the next is checked, not where it starts.
    const std::uint16_t counter = static_cast<std::uint16_t>((a[46] << 8) | a[47]);
    ExpectedFrame expected = prefix(288, 0x03, 0xFF, 0x0100, 3);
    // The identity has 14 characters and fills bytes 48-61, so the twelve-character sequence
    // number follows at 62 without a gap.
    expected.number(46, 2, counter).ebcdic(48, "006261M27ORV13").ebcdic(62, "           2");
    EXPECT_EQ(a, expected.bytes);
    // Overwrites the counter in the same expected frame, so the two responses may differ in
    // nothing else. The cast lets 0xFFFF be followed by 0, as a 16-bit field does.
    expected.number(46, 2, static_cast<std::uint16_t>(counter + 1));
    EXPECT_EQ(b, expected.bytes);
}

} // namespace
