// The read-subsystem-data order in process against the media-manager
// server stand-in: each info type's server requests, read from the
// server's statement log, and the frame the host gets for them.
#include "PLFReadSubsystemData18.h"

#include "ExpectedFrame.h"
#include "OrderFixture.h"
#include "ServerStatements.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = ExpectedFrame::Bytes;

// A second loopback address. It lets one process play two hosts that listen on the same port
// number, so that an answer sent to the wrong address is noticed.
constexpr const char* SECOND_HOST = "127.0.0.3";

using ServerStatements::driveShow;
using ServerStatements::volumeCount;
using ServerStatements::volumeShow;

// The condition on the cartridge group as it stands in a statement. Callers pass streq for one
// category, and strne with group 0x0 for category 0, which is every volume not in that group.
std::string groupMatch(const std::string& op, const std::string& group)
{
    return op + "(Cartridge.\"CartridgeGroupName\" \"" + group + "\")";
}

// The statement info type 1 sends once per attribute. Both names must match, so a volume of
// another application is not found. The text is compared whole with normalizedRequests(), so
// blanks, quotes and the # in the task field count.
std::string attributeShow(const std::string& volser, const std::string& attribute)
{
    return "show task[#] match[and(streq(Volume.\"VolumeName\" \"" + volser +
           "\")streq(Volume.\"ApplicationName\" \"6261LM\"))] report[Cartridge.\"" + attribute + "\"];";
}

// One volume together with its cartridge. The group is the category written as text, such as
// "0x100"; a text that is no number, such as "scratch", is expected back as category 0. The eighth
// character of the PCL selects the media attributes.
struct Volume {
    std::string name;
    std::string pcl;
    std::string group;
    std::string application;
};

// A catalogue of the emulator's two applications and the given volumes,
// each on a cartridge of its own.
std::string catalogueText(const std::vector<Volume>& volumes)
{
    std::string text = "Application ApplicationName=6261LM\nApplication ApplicationName=6261ADM\n"
                       "Application ApplicationName=OTHER\nLibrary LibraryName=LIB1 LMName=LM1\n";
    // The groups already written. Each group gets one CartridgeGroup line, placed before the first
    // cartridge that names it, however many volumes share it.
    std::vector<std::string> groups;
    for (const Volume& v : volumes) {
        if (std::find(groups.begin(), groups.end(), v.group) == groups.end()) {
            groups.push_back(v.group);
            text += "CartridgeGroup CartridgeGroupName=" + v.group + "\n";
        }
        // The cartridge goes before its volume, and the two are tied by the PCL. The application
        // stands on both lines.
        text += "Cartridge CartridgePCL=" + v.pcl +
                " CartridgeTypeName=JA LibraryName=LIB1 CartridgeGroupName=" + v.group +
                " ApplicationName=" + v.application + "\nVolume VolumeName=" + v.name + " CartridgePCL=" + v.pcl +
                " ApplicationName=" + v.application + "\n";
    }
    return text;
}

// Pads to five digits, so 1 gives V00001: six characters, the width of a serial field in the
// frames. With numbers up to 99999 the result and its NUL fit the buffer.
std::string volumeName(int number)
{
    char name[8];
    std::snprintf(name, sizeof name, "V%05d", number);
    return name;
}

// 250 volumes: V00001-V00150 in category 0x100, V00151-V00240 in 0x200,
// V00241-V00250 in the group 0x0.
std::vector<Volume> library250()
{
    std::vector<Volume> volumes;
    for (int i = 1; i <= 250; ++i) {
        // The groups hold 150, 90 and 10 volumes. The expected counts below rest on these borders:
        // 150 for category 0x100 and 150 + 90 = 240 for category 0, which leaves out the last ten.
        const std::string group = i <= 150 ? "0x100" : i <= 240 ? "0x200" : "0x0";
        volumes.push_back({volumeName(i), "P" + volumeName(i), group, "6261LM"});
    }
    return volumes;
}

// The same split as in library250(), as the number a record carries. The two must be changed
// together, or the expected records no longer fit the catalogue.
std::uint16_t categoryOfVolume(int number)
{
    return number <= 150 ? 0x0100 : number <= 240 ? 0x0200 : 0x0000;
}

// A drive listing answer with every attribute the order reads.
std::string deviceRule(const std::string& type, const std::string& pcl, bool loaded, bool disabled, bool broken)
{
    // The brackets and the dot are escaped because the text behind "on" is a pattern. The values
    // are found by their place in the list, so the empty ones at the end have to stay.
    return "on report\\[Drive\\.\n  success text[\"DRV1\" \"IBM\" \"" + type + "\" \"SN1\" \"LIB1\" \"DG1\" \"" + pcl +
           "\" \"" + (loaded ? "loaded" : "empty") + "\" \"" + (disabled ? "true" : "false") + "\" \"" +
           (broken ? "true" : "false") + "\" \"3\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\"]\nend\n";
}

// Tests build a frame with request(), take the answer's id from nextId() and then call run(). The
// expected frame is built from the same request and id, and mostly compared whole, so a stray byte
// anywhere fails the test. The id has to be taken before run(), because it is the one the coming
// answer will carry.
class ReadSubsystemData18Test : public OrderFixture {
protected:
    static constexpr std::uint8_t ORIGIN = 1;
    static constexpr std::uint8_t DESTINATION = 2;
    static constexpr std::uint8_t DRIVE = 0;

    // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because a fatal failure in a helper leaves
    // just the helper and the test would go on without a server.
    void startWithCatalogue(const std::vector<Volume>& volumes, const std::string& settings = "",
                            const std::string& script = "")
    {
        const std::string file = dir.file("library.cat");
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the server is started on it.
        std::ofstream(file) << catalogueText(volumes);
        start(script, settings, {"--catalogue", file});
    }

    // A 0x31 frame with a read-subsystem-data block: the serial bytes as
    // given (EBCDIC), the info type, category and category sequence number.
    static Frame request(std::uint8_t infoType, const Bytes& volser = Bytes(6, 0x40), std::uint16_t category = 0,
                         std::uint32_t sequence = 0, std::uint8_t origin = ORIGIN,
                         std::uint32_t messageId = 0x01000101u, std::uint8_t destination = DESTINATION,
                         std::uint8_t drive = DRIVE)
    {
        Block b{};
        b[0] = 0x18;
        // The serial takes the block's bytes 3 to 8, so it must be six bytes long. The block
        // starts at offset 38 of the frame, which is why refusal() finds the serial at 41.
        std::copy(volser.begin(), volser.end(), b.begin() + 3);
        b[9] = infoType;
        b[10] = static_cast<std::uint8_t>(category >> 8);
        b[11] = static_cast<std::uint8_t>(category);
        for (int i = 0; i < 4; ++i) {
            // Highest byte first: sequence 100 gives 00 00 00 64.
            b[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sequence >> (24 - 8 * i));
        }
        return plfFrame(b, origin, destination, drive, messageId);
    }

    // Runs the request as sent from `address` and returns the one answer.
    Frame run(const Frame& frame, const char* address = HOST, LmTestHost* to = nullptr)
    {
        PLFRequest31 r(frame.data(), static_cast<unsigned>(frame.size()), address, 40000);
        r.setHostLink(&link);
        // A refused request has to return 0 too, since the refusal is itself an answer.
        EXPECT_EQ(r.execute(), 0);
        LmTestHost& receiver = to != nullptr ? *to : *host;
        std::vector<Frame> got = receiver.collect(1, std::chrono::seconds(2));
        // Once the first frame is in, this waits a little longer for a second one, so that an
        // order answering twice is caught here and does not leave a frame for the next run.
        for (Frame& extra : receiver.collect(1, std::chrono::milliseconds(200))) {
            got.push_back(std::move(extra));
        }
        EXPECT_EQ(got.size(), 1u);
        // With no answer this gives an empty frame, so the caller's comparison fails instead of
        // reading past the end.
        return got.empty() ? Frame() : got[0];
    }

    // The shared prefix of a response to `frame`.
    static ExpectedFrame response(const Frame& frame, std::uint32_t id, unsigned short numBytes, std::uint8_t type,
                                  std::uint8_t drive, std::uint16_t word, std::uint8_t infoType)
    {
        // The finished frame is two bytes longer than numBytes: 288 gives the 290 bytes the
        // statistics test checks. The word at 36 is passed in because it does not follow from
        // numBytes by one rule: 54 goes with 0x0012, but 64 and 84 both go with 0x0020.
        ExpectedFrame f(numBytes, type, frame[3], frame[4], drive, id);
        f.byteAt(35, CHANNEL_ADAPTER_VALUE).number(36, 2, word).byteAt(38, 0x10).byteAt(39, infoType);
        // Four bytes of the request come back unchanged, so the expected answer depends on the
        // very frame that was sent.
        f.raw(40, slice(frame, 16, 4));
        return f;
    }

    // The initial response that refuses `frame`: drive 0xFF, the serial as
    // it came.
    static Bytes refusal(const Frame& frame, std::uint32_t id, std::uint8_t era)
    {
        Bytes f = initialResponse(frame, id, era, 0, "");
        f[15] = 0xFF;
        // Copied without any conversion, from 41 in the request to 42 in the answer. Serials that
        // are not valid text must come back byte for byte.
        std::copy(frame.begin() + 41, frame.begin() + 47, f.begin() + 42);
        return f;
    }

    // An inventory answer: `count` in its count field, volumes `first` to
    // `last` of library250() as its records, a terminator behind them when
    // there are fewer than 100 (only the terminator when `last` < `first`).
    static Bytes inventory(const Frame& frame, std::uint32_t id, std::uint32_t count, int first, int last)
    {
        // The count is passed apart from the range because the two can differ: the first frame of
        // a library of 250 says 250 but holds 100 records.
        ExpectedFrame f = response(frame, id, 1054, 0x04, 0x00, 0x03FC, 4);
        f.number(45, 3, 2).number(48, 4, count);
        putRecords(f, first, last, 0x20);
        return f.bytes;
    }

    // Each record takes ten bytes: category at 0, serial at 2, attribute at 9. A hundred of them
    // fill 54 to 1053, which leaves no room for a terminator.
    static void putRecords(ExpectedFrame& f, int first, int last, std::uint8_t attr2)
    {
        std::size_t at = 54;
        for (int i = first; i <= last; ++i, at += 10) {
            f.number(at, 2, categoryOfVolume(i)).ebcdic(at + 2, volumeName(i)).byteAt(at + 9, attr2);
        }
        // The terminator is a record with a blank serial right behind the last one. After 50
        // records `at` is 554 and the blanks start at 556; with first 1 and last 0 the loop does
        // not run and they start at 56.
        if (last - first + 1 < 100) {
            f.raw(at + 2, Bytes(6, 0x40));
        }
    }

    static Bytes ebcdic(const std::string& text) { return ExpectedFrame::toEbcdic(text); }
};

// 250 volumes come in three frames: the first request counts them all and
// sends volumes 1-100; each continuation counts again and sends the next
// hundred, the last 50 followed by the terminator.
TEST_F(ReadSubsystemData18Test, LibraryInventoryOf250VolumesInThreeFrames)
{
    ASSERT_NO_FATAL_FAILURE(startWithCatalogue(library250()));
    struct Step {
        Bytes marker;
        std::uint32_t count;
        int first, last;
    };
    // The first frame reports the total and a continuation what is left, at most 100. So the field
    // goes 250, then 150 cut to 100, then 50.
    const Step steps[] = {
        {Bytes(6, 0x40), 250, 1, 100},
        {ebcdic("V00100"), 100, 101, 200},
        {ebcdic("V00200"), 50, 201, 250},
    };
    for (const Step& s : steps) {
        const Frame frame = request(4, s.marker);
        const std::uint32_t id = nextId(ORIGIN);
        EXPECT_EQ(run(frame), inventory(frame, id, s.count, s.first, s.last)) << s.first;
    }
    // The last range runs to 300 although there are 250 volumes: this type asks for a full hundred
    // without cutting it to the count. Type 5 does cut its range.
    EXPECT_EQ(normalizedRequests(),
              (std::vector<std::string>{volumeCount(), volumeShow(1, 100), volumeCount(), volumeShow(101, 200),
                                        volumeCount(), volumeShow(201, 300)}));
}

// Which serial fields continue an inventory: anything but an empty field,
// a field that starts with an EBCDIC blank, or six ASCII blanks.
TEST(ReadSubsystemData18, ContinuationMarker)
{
    struct Case {
        const char* name;
        Bytes volser;
        bool marker;
    };
    // For an EBCDIC blank or a NUL the first byte decides, whatever follows. ASCII blanks count as
    // empty only when all six are there, so five of them with 0x21 behind still continue.
    const Case cases[] = {
        {"six EBCDIC blanks", Bytes(6, 0x40), false},
        {"EBCDIC blank first", {0x40, 0xE5, 0xF0, 0xF0, 0xF1, 0xF0}, false},
        {"six NULs", Bytes(6, 0x00), false},
        {"NUL first", {0x00, 0xE5, 0xF0, 0xF0, 0xF1, 0xF0}, false},
        {"six ASCII blanks", Bytes(6, 0x20), false},
        {"a serial", ExpectedFrame::toEbcdic("V00100"), true},
        {"ASCII blank first", {0x20, 0x20, 0x20, 0x20, 0x20, 0x21}, true},
        {"one byte then NULs", {0xC1, 0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        std::uint8_t block[18] = {0x18};
        std::copy(c.volser.begin(), c.volser.end(), block + 3);
        // The block alone settles the question, so no server, host or request is set up, and the
        // third argument can be null.
        PLFReadSubsystemData18 order(block, sizeof block, nullptr);
        EXPECT_EQ(order.isContinuationMarker(), c.marker) << c.name;
    }
}

// Two hosts reading their inventories at the same time each get their own
// slices; so do two host ids behind one address, and one host id behind two
// addresses. A continuation past the
// end counts 0 and sends only the terminator.
TEST_F(ReadSubsystemData18Test, InventoryPositionIsKeptPerHost)
{
    ASSERT_NO_FATAL_FAILURE(startWithCatalogue(library250()));
    // It takes the port of the fixture's host, so the two differ in their address alone.
    LmTestHost second(SECOND_HOST, host->port());
    struct Step {
        const char* name;
        const char* address;
        std::uint8_t origin;
        bool continuation;
        std::uint32_t count;
        int first, last;
    };
    // The steps build on each other and cannot be reordered. A moves from 1 to 101 and 201 while
    // the others come between, and B starting again must not set A back. C and D have no position
    // yet; a new one starts at 1 and is advanced by 100, so their first continuation gets 101 to
    // 200.
    const Step steps[] = {
        {"A starts", HOST, 1, false, 250, 1, 100},
        {"B starts", SECOND_HOST, 2, false, 250, 1, 100},
        {"A continues", HOST, 1, true, 100, 101, 200},
        {"B continues", SECOND_HOST, 2, true, 100, 101, 200},
        {"C on A's address continues without having started", HOST, 3, true, 100, 101, 200},
        {"D with A's host id on B's address continues without having started", SECOND_HOST, 1, true, 100, 101, 200},
        {"A continues", HOST, 1, true, 50, 201, 250},
        {"B starts again", SECOND_HOST, 2, false, 250, 1, 100},
        {"A continues past the end", HOST, 1, true, 0, 1, 0},
        {"B continues", SECOND_HOST, 2, true, 100, 101, 200},
    };
    for (const Step& s : steps) {
        // MORE01 is no volume of this library. It shows that the slice comes from the position
        // kept for the host, and that the serial merely says whether to continue.
        const Frame frame = request(4, s.continuation ? ebcdic("MORE01") : Bytes(6, 0x40), 0, 0, s.origin);
        const std::uint32_t id = nextId(s.origin);
        // The answer is awaited at the host whose address sent the request; waiting at the other
        // one would run into the timeout.
        const Frame got = run(frame, s.address, s.address == HOST ? host.get() : &second);
        EXPECT_EQ(got, inventory(frame, id, s.count, s.first, s.last)) << s.name;
    }
}

// Type 4 on a server that fails both requests: count 0 and only the
// terminator, each failure traced.
TEST_F(ReadSubsystemData18Test, LibraryInventoryOnServerErrors)
{
    ASSERT_NO_FATAL_FAILURE(start("on show\n  error loctext[\"broken\"]\nend\n"));
    const Frame frame = request(4);
    const std::uint32_t id = nextId(ORIGIN);
    EXPECT_EQ(run(frame), inventory(frame, id, 0, 1, 0));
    EXPECT_NE(trace().find("Error (8) reading number of volumes: "), std::string::npos) << trace();
    // The second trace line shows that a failed count does not stop the order from asking for the
    // volumes.
    EXPECT_NE(trace().find("Error (8) reading volumes: "), std::string::npos) << trace();
}

// Counts from the server are clamped to the 32-bit count field before the
// position arithmetic: the most negative long once overflowed there.
TEST_F(ReadSubsystemData18Test, CountsOutsideTheFieldsRangeAreClamped)
{
    struct Case {
        const char* name;
        const char* count;
        std::uint8_t infoType;
        bool continuation;
        std::uint32_t field;
    };
    // The counts are text because some do not fit a long. A first type 4 request reports the
    // total, so a huge count shows as 0xFFFFFFFF; a continuation and type 5 report what is left,
    // so the same count shows as 100. Negative counts become 0 in each case.
    const Case cases[] = {
        {"inventory, most negative count", "-9223372036854775808", 4, false, 0},
        {"inventory continuation, most negative count", "-9223372036854775808", 4, true, 0},
        {"inventory, count past 32 bits", "99999999999999999999", 4, false, 0xFFFFFFFFu},
        {"inventory continuation, count past 32 bits", "99999999999999999999", 4, true, 100},
        {"category inventory, most negative count", "-9223372036854775808", 5, false, 0},
        {"category inventory, count past 32 bits", "99999999999999999999", 5, false, 100},
        {"category inventory, count of -1", "-1", 5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule replaces the answer to the counting request; the catalogue is still there for
        // the volume requests.
        ASSERT_NO_FATAL_FAILURE(startWithCatalogue(
            library250(), "", std::string("on reportmode\n  success text[\"") + c.count + "\"]\nend\n"));
        const Frame frame = request(c.infoType, c.continuation ? ebcdic("V00100") : Bytes(6, 0x40), 0x0100);
        const Frame answer = run(frame);
        // The slice below reads bytes 48 to 51, so a shorter or missing answer has to end the test
        // here.
        ASSERT_GE(answer.size(), 52u);
        EXPECT_EQ(slice(answer, 48, 4),
                  Bytes({static_cast<std::uint8_t>(c.field >> 24), static_cast<std::uint8_t>(c.field >> 16),
                         static_cast<std::uint8_t>(c.field >> 8), static_cast<std::uint8_t>(c.field)}));
    }
}

// Type 4 with drive type 7250 marks its records 0x10.
TEST_F(ReadSubsystemData18Test, LibraryInventoryAttributesBy7250DriveType)
{
    ASSERT_NO_FATAL_FAILURE(startWithCatalogue({{"A00001", "PA00001", "0x100", "6261LM"}}, "drivetype=7250\n"));
    const Frame frame = request(4);
    const std::uint32_t id = nextId(ORIGIN);
    ExpectedFrame f = response(frame, id, 1054, 0x04, 0x00, 0x03FC, 4);
    // The single record fills 54 to 63, with its attribute in the last byte. The terminator is the
    // serial of the record behind it, at 64 + 2 = 66.
    f.number(45, 3, 2).number(48, 4, 1).number(54, 2, 0x0100).ebcdic(56, "A00001").byteAt(63, 0x10);
    f.raw(66, Bytes(6, 0x40));
    EXPECT_EQ(run(frame), f.bytes);
}

// Type 5: the category's group from the position behind the sequence
// number; the count field is what is left (at most 100, never below 0),
// the sequence field the position of the last volume sent. Category 0
// covers every volume outside the group 0x0.
TEST_F(ReadSubsystemData18Test, CategoryInventory)
{
    ASSERT_NO_FATAL_FAILURE(startWithCatalogue(library250()));
    struct Case {
        const char* name;
        std::uint16_t category;
        std::uint32_t sequence;
        std::vector<std::string> statements;
        std::uint32_t count;
        int first, last;
        std::uint32_t sequenceField;
    };
    const std::string m100 = groupMatch("streq", "0x100");
    const std::string m0 = groupMatch("strne", "0x0");
    const std::string m300 = groupMatch("streq", "0x300");
    // The sequence number is the position of the last volume the host already has. For 0x100 after
    // 100, the order counts 150, reports 50 left and asks for 101 to 150. With nothing left it
    // sends no volume request and returns the sequence number as it came, even 400. The largest
    // number guards the step to the next position: wrapping round to 0 would send the category
    // from its start again.
    const Case cases[] = {
        {"first slice", 0x0100, 0, {volumeCount(m100), volumeShow(1, 100, m100)}, 100, 1, 100, 100},
        {"second slice", 0x0100, 100, {volumeCount(m100), volumeShow(101, 150, m100)}, 50, 101, 150, 150},
        {"category 0", 0x0000, 0, {volumeCount(m0), volumeShow(1, 100, m0)}, 100, 1, 100, 100},
        {"category 0, last slice", 0x0000, 200, {volumeCount(m0), volumeShow(201, 240, m0)}, 40, 201, 240, 240},
        {"just behind the last volume", 0x0100, 150, {volumeCount(m100)}, 0, 1, 0, 150},
        {"far behind the last volume", 0x0100, 400, {volumeCount(m100)}, 0, 1, 0, 400},
        {"largest sequence number", 0x0100, 0xFFFFFFFFu, {volumeCount(m100)}, 0, 1, 0, 0xFFFFFFFFu},
        {"empty category", 0x0300, 0, {volumeCount(m300)}, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // One server runs through all the cases and its log keeps growing, so just the statements
        // behind this mark belong to the case.
        const std::size_t before = normalizedRequests().size();
        const Frame frame = request(5, Bytes(6, 0x40), c.category, c.sequence);
        const std::uint32_t id = nextId(ORIGIN);
        ExpectedFrame f = response(frame, id, 1056, 0x05, 0x00, 0x03FE, 5);
        // The sequence field lies directly behind the hundredth record, so it stays at 1054
        // however few records are sent. For category 0 the field at 52 holds 0, while the records
        // carry the category of their own volume.
        f.number(45, 3, 2).number(48, 4, c.count).number(52, 2, c.category).number(1054, 4, c.sequenceField);
        if (c.last >= c.first) {
            putRecords(f, c.first, c.last, 0x20);
        } else {
            f.raw(56, Bytes(6, 0x40));
        }
        EXPECT_EQ(run(frame), f.bytes) << c.name;
        const std::vector<std::string> all = normalizedRequests();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.statements) << c.name;
    }
}

// Type 8: the count of the category (category 0: outside the group 0x0);
// nothing found, a server error and a negative count all answer 0.
TEST_F(ReadSubsystemData18Test, VolumeCount)
{
    struct Case {
        const char* name;
        std::string script;
        std::uint16_t category;
        std::string match;
        std::uint32_t count;
        std::string traceLine;
    };
    // An empty category is traced as "No volumes found" and a failed request as an error, but the
    // host sees the same 0 for both. A negative count is held at 0 as well.
    const Case cases[] = {
        {"category 0x100", "", 0x0100, groupMatch("streq", "0x100"), 150, ""},
        {"category 0", "", 0x0000, groupMatch("strne", "0x0"), 240, ""},
        {"empty category", "", 0x0300, groupMatch("streq", "0x300"), 0, "No volumes found"},
        {"negative count", "on reportmode\n  success text[\"-5\"]\nend\n", 0x0100, groupMatch("streq", "0x100"), 0, ""},
        {"server error", "on reportmode\n  error loctext[\"broken\"]\nend\n", 0x0100, groupMatch("streq", "0x100"), 0,
         "Error (8) reading number of volumes: "},
    };
    for (const Case& c : cases) {
        // A fresh server for each case, so the whole statement log can be compared with the one
        // expected count.
        ASSERT_NO_FATAL_FAILURE(startWithCatalogue(library250(), "", c.script));
        const Frame frame = request(8, Bytes(6, 0x40), c.category);
        const std::uint32_t id = nextId(ORIGIN);
        ExpectedFrame f = response(frame, id, 54, 0x04, 0xFF, 0x0012, 8);
        f.number(44, 4, 2).number(48, 4, c.count).number(52, 2, c.category);
        EXPECT_EQ(run(frame), f.bytes) << c.name;
        EXPECT_EQ(normalizedRequests(), std::vector<std::string>{volumeCount(c.match)}) << c.name;
        // An empty text would be found in any trace and prove nothing.
        if (!c.traceLine.empty()) {
            EXPECT_NE(trace().find(c.traceLine), std::string::npos) << c.name << trace();
        }
    }
}

// Type 1: the volume's group and PCL of the emulator's application on the
// administrator handle; the attributes by the PCL's 8th character with
// drive type 7252, 0x10 otherwise. A volume of another application, an
// unknown one or a serial that cannot be quoted answers ERA 0x66.
TEST_F(ReadSubsystemData18Test, VolumeData)
{
    // The PCLs end in different eighth characters: A, W, Y, 8 and, for A00005, none at all. The
    // group 0xff10 is in lower case to show that it is still read as 0xFF10.
    const std::vector<Volume> volumes = {
        {"A00001", "A00001JA", "0x100", "6261LM"},  {"A00002", "A00002JW", "0x200", "6261LM"},
        {"A00003", "A00003JY", "0xff10", "6261LM"}, {"A00004", "A00004L8", "0x100", "6261LM"},
        {"A00005", "A00005", "scratch", "6261LM"},  {"B00001", "B00001JA", "0x100", "OTHER"},
    };
    struct Case {
        const char* name;
        std::string settings;
        Bytes volser;
        bool found;
        std::uint16_t attributes, category;
        bool requests;
    };
    // With drive type 7252 the last PCL letter decides: W gives 0x21, while 8 or a missing letter
    // gives 0x2F. With 7250 the letter is not used, so the A that gave 0x20 gives 0x10. A quote or
    // semicolon would break out of the quoted name in the statement, so these serials are refused
    // before the server is asked.
    const Case cases[] = {
        {"media A", "", ebcdic("A00001"), true, 0x20, 0x0100, true},
        {"media W", "", ebcdic("A00002"), true, 0x21, 0x0200, true},
        {"media Y, eject category", "", ebcdic("A00003"), true, 0x28, 0xFF10, true},
        {"unknown media letter", "", ebcdic("A00004"), true, 0x2F, 0x0100, true},
        {"PCL of six characters, group no number", "", ebcdic("A00005"), true, 0x2F, 0x0000, true},
        {"drive type 7250", "drivetype=7250\n", ebcdic("A00001"), true, 0x10, 0x0100, true},
        {"another application's volume", "", ebcdic("B00001"), false, 0, 0, true},
        {"unknown volume", "", ebcdic("Z00001"), false, 0, 0, true},
        {"serial with a quote", "", ebcdic("A0\"001"), false, 0, 0, false},
        {"serial with a semicolon", "", ebcdic("A0;001"), false, 0, 0, false},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(startWithCatalogue(volumes, c.settings));
        const Frame frame = request(1, c.volser);
        const std::uint32_t id = nextId(ORIGIN);
        const Frame got = run(frame);
        if (c.found) {
            ExpectedFrame f = response(frame, id, 88, 0x01, 0xFF, 0x0034, 1);
            f.number(45, 2, c.attributes).raw(47, c.volser).number(53, 2, c.category);
            EXPECT_EQ(got, f.bytes) << c.name;
        } else {
            EXPECT_EQ(got, refusal(frame, id, 0x66)) << c.name << ": " << LmTestHost::hex(got);
        }
        std::vector<std::string> expected;
        if (c.requests) {
            // Statements carry the serial in ASCII. The conversion works in place, so it is given
            // a copy.
            Bytes ascii = c.volser;
            LM6261Message::convertToAscii(ascii.data(), 6);
            const std::string volser(ascii.begin(), ascii.end());
            // Both requests are expected for unknown volumes too: finding no group does not keep
            // the order from asking for the PCL.
            expected = {attributeShow(volser, "CartridgeGroupName"), attributeShow(volser, "CartridgePCL")};
        }
        EXPECT_EQ(normalizedRequests(), expected) << c.name;
    }
}

// Type 7: one volume by name on the user handle, its attribute by the
// drive type; an unknown or unquotable serial answers ERA 0x66.
TEST_F(ReadSubsystemData18Test, ExpandedVolumeData)
{
    const std::vector<Volume> volumes = {{"A00001", "A00001JA", "0x100", "6261LM"},
                                         {"B00001", "B00001JA", "0x200", "OTHER"}};
    struct Case {
        const char* name;
        std::string settings;
        std::string volser;
        bool found;
        std::uint16_t attribute, category;
    };
    // B00001 belongs to another application and is still found, unlike in type 1, because the
    // match names the volume alone. The attribute follows the configured drive type, not the media
    // letter in the PCL.
    const Case cases[] = {
        {"drive type 7252", "", "A00001", true, 0x2000, 0x0100},
        {"drive type 7250", "drivetype=7250\n", "A00001", true, 0x1000, 0x0100},
        {"any application's volume", "", "B00001", true, 0x2000, 0x0200},
        {"unknown volume", "", "Z00001", false, 0, 0},
        {"serial with a backslash", "", "A0\\001", false, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(startWithCatalogue(volumes, c.settings));
        const Frame frame = request(7, ebcdic(c.volser));
        const std::uint32_t id = nextId(ORIGIN);
        const Frame got = run(frame);
        if (c.found) {
            ExpectedFrame f = response(frame, id, 64, 0x07, 0xFF, 0x0020, 7);
            f.number(48, 2, c.attribute).ebcdic(50, c.volser).number(56, 2, c.category);
            EXPECT_EQ(got, f.bytes) << c.name;
        } else {
            EXPECT_EQ(got, refusal(frame, id, 0x66)) << c.name;
        }
        // The backslash row is the one serial here that cannot be quoted, and it must not reach
        // the server.
        const std::vector<std::string> expected =
            c.volser.find('\\') != std::string::npos
                ? std::vector<std::string>{}
                : std::vector<std::string>{volumeShow(1, 1, "streq(Volume.\"VolumeName\" \"" + c.volser + "\")")};
        EXPECT_EQ(normalizedRequests(), expected) << c.name;
    }
}

// Type 6: the drive at destination plus drive byte; its status, volume and
// category by how it is loaded, enabled and broken, and by the extended
// serial mode; its class by its type.
TEST_F(ReadSubsystemData18Test, DeviceData)
{
    // The rule is a pattern and needs its brackets and dot escaped; pclMatch below is the same
    // condition as plain text, as the log shows it. Change both together.
    const std::string volumeOnP1 =
        volumeRule("streq\\(Cartridge\\.\"CartridgePCL\" \"PCL001\"\\)", volumeRecord("VOL001", "PCL001", "0x100"));
    const std::string pclMatch = "streq(Cartridge.\"CartridgePCL\" \"PCL001\")";
    struct Case {
        const char* name;
        std::string settings;
        std::string script;
        std::uint8_t destination, drive;
        std::vector<std::string> statements;
        std::string volser;
        std::uint16_t mounted;
        std::uint8_t status, deviceClass;
    };
    // The drive asked for is destination plus drive byte, but at least 1: 0 + 0 and 0 + 1 both
    // give the first, 3 + 2 the fifth. Without extended mode the volume is looked up when the
    // drive is loaded; with it, whenever the drive holds a PCL. Status 0xF2 needs both, so loaded
    // without a PCL gives 0xD2 in extended mode. No volume to look up leaves the serial blank,
    // while a volume not found gives six NULs.
    const Case cases[] = {
        {"empty drive, first by destination 0 drive 0",
         "",
         deviceRule("07252W21", "", false, false, false),
         0,
         0,
         {driveShow(1)},
         "      ",
         0,
         0xD2,
         0x22},
        {"destination 0 drive 1 is the first too",
         "",
         deviceRule("7252w21", "", false, false, false),
         0,
         1,
         {driveShow(1)},
         "      ",
         0,
         0xD2,
         0x22},
        {"drive 2 is the second",
         "",
         deviceRule("XYZ", "", false, false, false),
         0,
         2,
         {driveShow(2)},
         "      ",
         0,
         0xD2,
         0x20},
        {"destination 3 drive 2 is the fifth",
         "",
         deviceRule("07250Q1C", "", false, false, false),
         3,
         2,
         {driveShow(5)},
         "      ",
         0,
         0xD2,
         0x13},
        {"loaded, volume found",
         "",
         deviceRule("07252S1C", "PCL001", true, false, false) + volumeOnP1,
         1,
         0,
         {driveShow(1), volumeShow(1, 1, pclMatch)},
         "VOL001",
         0x0100,
         0xF2,
         0x20},
        {"loaded, volume unknown",
         "",
         deviceRule("07252S1C", "PCL001", true, false, false),
         1,
         0,
         {driveShow(1), volumeShow(1, 1, pclMatch)},
         std::string(6, '\0'),
         0,
         0xF2,
         0x20},
        {"disabled", "", deviceRule("07252S1C", "", false, true, false), 1, 0, {driveShow(1)}, "      ", 0, 0x92, 0x20},
        {"broken", "", deviceRule("07252S1C", "", false, false, true), 1, 0, {driveShow(1)}, "      ", 0, 0x92, 0x20},
        {"not loaded but holding a PCL, extended off",
         "",
         deviceRule("07252S1C", "PCL001", false, false, false) + volumeOnP1,
         1,
         0,
         {driveShow(1)},
         "      ",
         0,
         0xD2,
         0x20},
        {"not loaded but holding a PCL, extended on",
         "volserexmode=true\n",
         deviceRule("07252S1C", "PCL001", false, false, false) + volumeOnP1,
         1,
         0,
         {driveShow(1, "showex"), volumeShow(1, 1, pclMatch)},
         "VOL001",
         0x0100,
         0xD2,
         0x20},
        {"loaded, extended on",
         "volserexmode=true\n",
         deviceRule("07252S1C", "PCL001", true, false, false) + volumeOnP1,
         1,
         0,
         {driveShow(1, "showex"), volumeShow(1, 1, pclMatch)},
         "VOL001",
         0x0100,
         0xF2,
         0x20},
        {"no PCL, extended on",
         "volserexmode=true\n",
         deviceRule("07252S1C", "", true, false, false),
         1,
         0,
         {driveShow(1, "showex")},
         "      ",
         0,
         0xD2,
         0x20},
        {"unknown type by the configured 7250 R1C",
         "drivetype=7250\ndrivemodel=R1C\n",
         deviceRule("03592E08", "", false, false, false),
         1,
         0,
         {driveShow(1)},
         "      ",
         0,
         0xD2,
         0x14},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(c.script, c.settings));
        const Frame frame = request(6, Bytes(6, 0x40), 0, 0, ORIGIN, 0x01000201u, c.destination, c.drive);
        const std::uint32_t id = nextId(ORIGIN);
        ExpectedFrame f = response(frame, id, 84, 0x06, 0xFF, 0x0020, 6);
        f.ebcdic(46, c.volser).number(52, 2, c.mounted).byteAt(56, c.status).byteAt(57, c.deviceClass);
        const Frame got = run(frame);
        EXPECT_EQ(got, f.bytes) << c.name << ": " << LmTestHost::hex(got);
        EXPECT_EQ(normalizedRequests(), c.statements) << c.name;
    }
}

// Type 6 when there is no such drive: the response with its common fields
// only, the failure traced.
TEST_F(ReadSubsystemData18Test, DeviceDataWithoutDrive)
{
    // The rule succeeds without any text, which stands for a list without the drive. That alone is
    // traced as an error, though the request itself did not fail.
    ASSERT_NO_FATAL_FAILURE(start("on report\\[Drive\\.\n  success\nend\n"));
    const Frame frame = request(6);
    const std::uint32_t id = nextId(ORIGIN);
    EXPECT_EQ(run(frame), response(frame, id, 84, 0x06, 0xFF, 0x0020, 6).bytes);
    EXPECT_NE(trace().find("Error (10) reading number of drives: "), std::string::npos) << trace();
}

TEST(ReadSubsystemData18, DeviceClass)
{
    struct Case {
        const char* driveType;
        const char* configuredType;
        const char* configuredModel;
        std::uint8_t deviceClass;
    };
    // Known types are matched with or without the leading 0 and in either case. Their rows are
    // paired with a configuration that would give another class, so a lookup that used the
    // configuration first would fail. Unknown, empty and null types fall back to the configured
    // type and model; a pair that does not belong together, such as 7252 with P1C, ends at 0x20.
    const Case cases[] = {
        {"07250P1C", "007252", "S1C", 0x11}, {"7250P1C", "007252", "S1C", 0x11},  {"07250Q1C", "007252", "S1C", 0x13},
        {"7250q1c", "007252", "S1C", 0x13},  {"07250R1C", "007252", "S1C", 0x14}, {"7250R1C", "007252", "S1C", 0x14},
        {"07252S1C", "007250", "P1C", 0x20}, {"7252S1C", "007250", "P1C", 0x20},  {"07252W21", "007252", "S1C", 0x22},
        {"7252w21", "007252", "S1C", 0x22},  {"07252W22", "007252", "S1C", 0x24}, {"7252W22", "007252", "S1C", 0x24},
        {"07252W23", "007252", "S1C", 0x26}, {"7252W23", "007252", "S1C", 0x26},  {"XYZ", "007252", "S1C", 0x20},
        {"XYZ", "007252", "W21", 0x22},      {"XYZ", "007252", "W22", 0x24},      {"XYZ", "007252", "W23", 0x26},
        {"XYZ", "007252", "P1C", 0x20},      {"XYZ", "007250", "P1C", 0x11},      {"XYZ", "007250", "Q1C", 0x13},
        {"XYZ", "007250", "R1C", 0x14},      {"XYZ", "007250", "S1C", 0x20},      {"", "007250", "Q1C", 0x13},
        {nullptr, "007252", "W23", 0x26},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PLFReadSubsystemData18::deviceClass(c.driveType, c.configuredType, c.configuredModel), c.deviceClass)
            << (c.driveType ? c.driveType : "null") << " " << c.configuredType << " " << c.configuredModel;
    }
}

TEST(ReadSubsystemData18, MediaAttributes)
{
    struct Case {
        const char* pcl;
        std::uint16_t attributes;
    };
    // The eighth character decides and must be a capital: "ABC123Ja" gives 0x2F, unlike drive
    // types, which match in either case. Characters behind it are ignored, and a PCL too short to
    // have one gives 0x2F, as do an empty and a null one.
    const Case cases[] = {
        {"ABC123JA", 0x20},   {"ABC123JW", 0x21}, {"ABC123JJ", 0x22}, {"ABC123JR", 0x23},
        {"ABC123JB", 0x24},   {"ABC123JX", 0x25}, {"ABC123JC", 0x26}, {"ABC123JK", 0x27},
        {"ABC123JY", 0x28},   {"ABC123JZ", 0x2F}, {"ABC123Ja", 0x2F}, {"ABC123L8", 0x2F},
        {"ABC123JAXX", 0x20}, {"ABC123J", 0x2F},  {"", 0x2F},         {nullptr, 0x2F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PLFReadSubsystemData18::mediaAttributes(c.pcl), c.attributes) << (c.pcl ? c.pcl : "null");
    }
}

// Types 2 and 3 answer from fixed values without asking the server.
TEST_F(ReadSubsystemData18Test, LibraryInformationAndStatistics)
{
    // The server gets neither rules nor a catalogue; the empty statement log at the end shows that
    // none were needed.
    ASSERT_NO_FATAL_FAILURE(start(""));
    Frame frame = request(2);
    std::uint32_t id = nextId(ORIGIN);
    ExpectedFrame library = response(frame, id, 100, 0x04, 0xFF, 0x0040, 2);
    library.number(45, 2, 0x8000).number(50, 2, 0x6261).number(52, 4, 2).number(56, 4, 2210).byteAt(64, 32);
    library.byteAt(67, 0x01).byteAt(68, 0xF8).byteAt(76, 0x05);
    EXPECT_EQ(run(frame), library.bytes);

    std::uint16_t counter = 0;
    for (int i = 0; i < 2; ++i) {
        frame = request(3);
        id = nextId(ORIGIN);
        const Frame got = run(frame);
        // Checked before bytes 46 and 47 are read from the answer.
        ASSERT_EQ(got.size(), 290u);
        if (i == 0) {
            // The counter's value depends on what ran earlier in the process, so the first answer
            // sets the base and the second must be one higher. The cast below lets 0xFFFF be
            // followed by 0.
            counter = static_cast<std::uint16_t>((got[46] << 8) | got[47]);
        }
        ExpectedFrame statistics = response(frame, id, 288, 0x03, 0xFF, 0x0100, 3);
        statistics.number(46, 2, static_cast<std::uint16_t>(counter + i));
        // The first text is 14 characters long and ends right before 62, where the second, padded
        // to 12, begins.
        statistics.ebcdic(48, "006261M27ORV13").ebcdic(62, "           2");
        EXPECT_EQ(got, statistics.bytes) << i;
    }
    EXPECT_EQ(normalizedRequests(), std::vector<std::string>{});
}

// Info types outside 1-8 answer ERA 0x29 with the serial as it came, after
// the trace line naming the type, and ask the server nothing.
TEST_F(ReadSubsystemData18Test, UnsupportedInfoType)
{
    ASSERT_NO_FATAL_FAILURE(start(""));
    struct Case {
        std::uint8_t infoType;
        Bytes volser;
    };
    // 9 and 0 lie just outside the valid range. The third serial holds bytes that are no text, to
    // show that the refusal returns them unconverted.
    const Case cases[] = {{9, ebcdic("V00001")}, {0, Bytes(6, 0x40)}, {0xFF, {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}}};
    for (const Case& c : cases) {
        const Frame frame = request(c.infoType, c.volser);
        const std::uint32_t id = nextId(ORIGIN);
        // The cast makes the failure text print a number, since a std::uint8_t would be streamed
        // as a character.
        EXPECT_EQ(run(frame), refusal(frame, id, 0x29)) << int(c.infoType);
        char line[40];
        // The type is written without a leading zero, so 9 gives 0x9. The longest line, for 0xff,
        // is 27 characters and fits.
        std::snprintf(line, sizeof line, "Unsupported info type: 0x%x", c.infoType);
        EXPECT_NE(trace().find(line), std::string::npos) << line;
    }
    EXPECT_EQ(normalizedRequests(), std::vector<std::string>{});
}

} // namespace
