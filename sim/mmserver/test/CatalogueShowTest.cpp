/*
 * Checks the answers to show, showex and cpscan requests, and the binary device data that the
 * catalogue keeps for drives and libraries. A table of requests with their expected data covers
 * report, match, order, number and reportmode clauses over one shared fixture text. The remaining
 * show tests cover a long client query, the order of answers, unreadable clauses and statements
 * left to others. The device tests take Base64 text straight from the catalogue, decode it with a
 * local helper and compare single bytes.
 */
#include "CatalogueDeviceBlocks.h"
#include "CatalogueTesting.h"

#include <gtest/gtest.h>

namespace catalogue {
namespace {

// P1 is in slot A01 and P2 in drive D1, so one volume has a slot to report and the other has none.
// D2 is empty and has no drive manager. An attribute written with a leading plus is reported under
// its name without the plus, as ORVSEQ00000105 shows. Slot and drive counts here are also the
// numbers expected in the device data below.
const char* const fixture =
    "Library LibraryName=L1 LMName=LM1 InquiryData=6261\n"
    "Library LibraryName=L2 InquiryData=SCSI\n"
    "CartridgeGroup CartridgeGroupName=0x100 CartridgeGroupId=CG1 +ORVSEQ00000105=\"P1/2024-01-01 00:00:00.000/99\"\n"
    "SlotGroup SlotGroupName=G1 SlotGroupId=SG1 LibraryName=L1\n"
    "SlotGroup SlotGroupName=IO SlotGroupId=SG2 LibraryName=L1 Direction=out\n"
    "Cartridge CartridgePCL=P1 LibraryName=L1 CartridgeGroupName=0x100 CartridgeTypeName=JA\n"
    "Cartridge CartridgePCL=P2 LibraryName=L1 CartridgeGroupName=0x100 CartridgeTypeName=JA\n"
    "Slot SlotId=S1 SlotName=A01 LibraryName=L1 SlotGroupName=G1 CartridgePCL=P1\n"
    "Slot SlotId=S2 SlotName=A02 LibraryName=L1 SlotGroupName=G1\n"
    "Slot SlotId=S3 SlotName=IO1 LibraryName=L1 SlotGroupName=IO\n"
    "Drive DriveName=D1 LibraryName=L1 Manufacturer=IBM Model=3592 SerialNumber=7 CartridgePCL=P2\n"
    "  ElementAddress=0x101\n"
    "Drive DriveName=D2 LibraryName=L1 Manufacturer=IBM Model=3592 SerialNumber=8\n"
    "Volume VolumeName=V1 CartridgePCL=P1 ApplicationName=APP\n"
    "Volume VolumeName=V2 CartridgePCL=P2 ApplicationName=APP\n"
    "DM DMName=M1 DriveName=D1 DMHost=h1 Handle=/dev/t0\n";

struct ShowCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    const char* request;
    // Holds all data clauses in one string, separated by blanks; an empty string means success
    // without data.
    const char* data; // the data clauses of the success answer
};

class ShowAnswers : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowAnswers, DataInTheOrderOfTheReport)
{
    // A new service for each case keeps the table free of any order between its entries.
    ServiceUnderTest s(fixture);
    EXPECT_EQ(s.data(GetParam().request), GetParam().data);
}

// Clauses may come in any order: some cases put match before report and others after.
// DrivesOfDriveManagers lists D1 alone although it asks for five, because D2 has no manager.
// CartridgeOfNoTask compares with a task's cartridge, and as no task holds P1 the join is empty.
// In the slot flags, 0x09 for the full A01 and 0x0a for the empty export slot, the lowest bit
// follows the occupancy. CountedVolumes shows that the one volume on P1 makes it allocated and its
// partition no longer allocatable.
INSTANTIATE_TEST_SUITE_P(
    Requests, ShowAnswers,
    ::testing::Values(
        ShowCase{"Count", R"(show task["T"] reportmode[number] report[Drive."DriveName"];)", R"(text["2"])"},
        ShowCase{
            "CountOfNothing",
            R"(show task["T"] reportmode[number] report[Volume."VolumeName"] match[streq(Volume."VolumeName" "X")];)",
            R"(text["0"])"},
        ShowCase{"SlotOfAVolume", R"(show task["T"] report[Slot."SlotName"] match[streq(Volume."VolumeName" "V1")];)",
                 R"(text["A01"])"},
        // A mounted volume's cartridge is in no slot: the answer lists nothing.
        ShowCase{"SlotOfAMountedVolume",
                 R"(show task["T"] report[Slot."SlotName"] match[streq(Volume."VolumeName" "V2")];)", ""},
        ShowCase{"NothingMatches", R"(show task["T"] match[streq(drive."drivename" "D9")] report[drive."model"];)", ""},
        ShowCase{"AttributeInAnyCase", R"(show task["T"] match[streq(drive."drivename" "D1")] report[drive."model"];)",
                 R"(text["3592"])"},
        ShowCase{
            "VolumesWithTheirCartridges",
            R"(show task["T"] report[Volume."VolumeName" Cartridge."CartridgePCL" Cartridge."CartridgeGroupName" Volume."ApplicationName" ] number[1..10] order[strhilo(Volume."VolumeName")];)",
            R"(text["V2" "P2" "0x100" "APP"] text["V1" "P1" "0x100" "APP"])"},
        ShowCase{
            "WholeSlot",
            R"(show task["T"] report[Slot] number[first] match[and(streq(Slot."LibraryName" "L1") streq(Slot."SlotName" "A01"))];)",
            R"(attrlist["S1" "A01" "L1" "" "" "G1" "storage" "P1" "P1" "true" "true" "0x09" ""])"},
        ShowCase{
            "EmptyExportSlot",
            R"(show task["T"] report[Slot."SlotName" Slot."SlotElementFlags"] match[streq(Slot."SlotGroupName" "IO")];)",
            R"(text["IO1" "0x0a"])"},
        ShowCase{
            "NamesWithValues",
            R"(show task["T"] match[streq(CartridgeGroup."CartridgeGroupName" "0x100")] report[CartridgeGroup] reportmode[namevalue];)",
            R"(attrlist["CartridgeGroupName" "0x100" "CartridgeGroupId" "CG1" "CartridgeGroupPriority" "1000" "IsScratchPool" "no" "ORVSEQ00000105" "P1/2024-01-01 00:00:00.000/99"])"},
        ShowCase{
            "DrivesOfDriveManagers",
            R"(show task["T"] report[DM."DMName" DM."DMhost" DM."Handle" Drive."DriveName" Drive."DriveStateHard" Drive."DriveDisabled"] number[1..5] order[strlohi(Drive."DriveName")];)",
            R"(text["M1" "h1" "/dev/t0" "D1" "loaded" "false"])"},
        ShowCase{
            "SecondDriveOnly",
            R"(show task["T"] report[Drive."DriveName" Drive."CartridgePCL" Drive."DriveStateHard"] number[2..2] order[strlohi(Drive."DriveName")];)",
            R"(text["D2" "" "unloaded"])"},
        ShowCase{
            "CartridgeOfNoTask",
            R"(show task["T"] report[Cartridge."CartridgePCL"] number[1..1] match[and(streq(Cartridge."CartridgePCL" "P1")streq(TaskCartridge."CartridgeId" Cartridge."CartridgeId"))];)",
            ""},
        ShowCase{
            "CountedVolumes",
            R"(show task["T"] report[Cartridge."CartridgePCL" Cartridge."CartridgeNumberVolumes" Cartridge."CartridgeState" Partition."PartitionAllocatable"] match[streq(Cartridge."CartridgePCL" "P1")];)",
            R"(text["P1" "1" "allocated" "false"])"}),
    [](const auto& info) { return std::string(info.param.name); });

// The backup agent's search for a scratch cartridge: an online library
// whose library manager is ready, a group the application may use, a
// cartridge in a slot with an allocatable partition, the best by priority.
TEST(Show, TheAgentsScratchCartridgeQuery)
{
    // No partitions are listed, although the query joins through them, so they must come into
    // being with the cartridges. Most cartridges miss exactly one condition of the match, so
    // dropping one condition lets a wrong cartridge through.
    ServiceUnderTest s("Library LibraryName=L1 LMStateHard=ready\n"
                       "Library LibraryName=L2 LibraryDisabled=true\n"
                       "Application ApplicationName=KOB\n"
                       "CartridgeGroup CartridgeGroupName=LOW CartridgeGroupPriority=900\n"
                       "CartridgeGroup CartridgeGroupName=HIGH CartridgeGroupPriority=100\n"
                       "CartridgeGroup CartridgeGroupName=OTHER CartridgeGroupPriority=1\n"
                       "CartridgeGroupApplication CartridgeGroupName=LOW ApplicationName=KOB\n"
                       "CartridgeGroupApplication CartridgeGroupName=HIGH ApplicationName=KOB\n"
                       "Cartridge CartridgePCL=LOW001 LibraryName=L1 CartridgeGroupName=LOW CartridgeTypeName=L8\n"
                       "Cartridge CartridgePCL=HIGH01 LibraryName=L1 CartridgeGroupName=HIGH CartridgeTypeName=L8\n"
                       "Cartridge CartridgePCL=HIGH02 LibraryName=L1 CartridgeGroupName=HIGH CartridgeTypeName=L8\n"
                       "Cartridge CartridgePCL=HIGH03 LibraryName=L1 CartridgeGroupName=HIGH CartridgeTypeName=L7\n"
                       "Cartridge CartridgePCL=HIGH04 LibraryName=L1 CartridgeGroupName=HIGH CartridgeTypeName=L8\n"
                       "Cartridge CartridgePCL=OTHER1 LibraryName=L1 CartridgeGroupName=OTHER CartridgeTypeName=L8\n"
                       "Cartridge CartridgePCL=HIGH09 LibraryName=L2 CartridgeGroupName=HIGH CartridgeTypeName=L8\n"
                       "Slot SlotName=A1 LibraryName=L1 CartridgePCL=LOW001\n"
                       "Slot SlotName=A2 LibraryName=L1 CartridgePCL=HIGH01\n"
                       "Slot SlotName=A3 LibraryName=L1 CartridgePCL=HIGH03\n"
                       "Slot SlotName=A4 LibraryName=L1 CartridgePCL=HIGH04\n"
                       "Slot SlotName=A5 LibraryName=L1 CartridgePCL=OTHER1\n"
                       "Slot SlotName=B1 LibraryName=L2 CartridgePCL=HIGH09\n"
                       "Volume VolumeName=HIGH01 CartridgePCL=HIGH01\n");
    // HIGH01 holds a volume, HIGH02 is in no slot, HIGH03 is of another
    // type, OTHER1 is in a group of no application of the agent, HIGH09 is
    // in a disabled library; LOW001 is in a group of lower priority.
    const std::string query =
        R"(show task["T"] report[Cartridge."CartridgePCL" Cartridge."CartridgeTypeName"] match[and(streq(Library."LibraryDisabled" "false")strne(LM."LMStateSoft" "absent") streq(LM."LMStateHard" "ready") streq(CartridgeGroupApplication."ApplicationName" "KOB") or(streq(Cartridge."CartridgeTypeName" "L8") ) streq(Cartridge."CartridgeID" Slot."CartridgeID") and(streq(Cartridge."CartridgeID" Partition."CartridgeID") streq(Partition."PartitionAllocatable" "true")))] order[numlohi(CartridgeGroupApplication."CartridgeGroupApplicationPriority")numlohi(CartridgeGroup."CartridgeGroupPriority")numlohi(Cartridge."CartridgeTimeMountedLast")strlohi(Cartridge."CartridgePCL")] number[first];)";
    // HIGH04 and LOW001 satisfy the whole match. The lower number is the better priority, so the
    // group with 100 sorts ahead of the one with 900, and number[first] cuts off LOW001.
    EXPECT_EQ(s.data(query), R"(text["HIGH04" "L8"])");
}

TEST(Show, AcceptedComesFirst)
{
    ServiceUnderTest s(fixture);
    // Asking for all answers shows the sequence: the acceptance carries no data, and the data
    // travels in the success answer that ends the request.
    EXPECT_EQ(s.ask(R"(show task["T"] reportmode[number] report[Drive."DriveName"];)"),
              (std::vector<std::string>{acceptedFor(), successWith(R"(text["2"])")}));
}

struct BadShow {
    const char* request;
    // A fragment to be found in the final answer, not its full text.
    const char* reason;
};

TEST(Show, ClausesItCannotReadAreAnsweredWithTheReason)
{
    ServiceUnderTest s(fixture);
    for (const BadShow& c : {BadShow{R"(show task["T"] report[Tape."Name"];)", "unknown object Tape"},
                             BadShow{R"(show task["T"] match[streq(Volume."VolumeName" "V1")];)", "no report clause"},
                             BadShow{R"(show task["T"] report[Volume."VolumeName"] reportmode[all];)", "reportmode"},
                             BadShow{R"(show task["T"] report[Volume."VolumeName"] match[streq(Volume."VolumeName")];)",
                                     "takes 2 operands"},
                             BadShow{R"(show task["T"] report[Volume."VolumeName"] number[a..b];)", "bad number"}}) {
        // All these mistakes share one message id, so the reason text is what tells them apart.
        // The missing operand, for example, must be reported as "takes 2 operands" and not merely
        // as a bad match.
        std::string f = s.final(c.request);
        EXPECT_EQ(messageId(f), "VRZ1402E") << f;
        EXPECT_NE(f.find(c.reason), std::string::npos) << f;
    }
}

TEST(Show, StatementsThatAreNotTheCataloguesPassOn)
{
    ServiceUnderTest s(fixture);
    // Statements the catalogue does not handle reach the next handler, whose mark is "(not
    // served)". The ping below carries a task and is passed on all the same, so the kind of
    // statement decides.
    EXPECT_EQ(s.ask(R"(hello client["a"] instance["b"] password[""] language["mmp"] ;)"),
              std::vector<std::string>{"(not served)"});
    EXPECT_EQ(s.ask(R"(ping task["T"];)"), std::vector<std::string>{"(not served)"});
    // A show without a task gets a single answer, with no acceptance before it.
    EXPECT_EQ(s.ask(R"(show report[Drive."DriveName"];)"), std::vector<std::string>{"response unacceptable;"});
}

TEST(Audit, OfAKnownLibraryWhateverItNames)
{
    ServiceUnderTest s(fixture);
    // The selector does not influence the answer, even when it is empty or names a slot pair; the
    // library in the match is what has to exist.
    for (const char* selector : {"all", "", "drive[\"D1\"]", "fromslot[\"A01\"]toslot[\"0\"]", "delta"})
        EXPECT_EQ(
            s.ask(std::string("cpscan task[\"T\"] match[streq(Library.\"LibraryName\" \"L1\")] ") + selector + ";"),
            (std::vector<std::string>{acceptedFor(), successWith()}))
            << selector;
    EXPECT_EQ(messageId(s.final(R"(cpscan task["T"] match[streq(Library."LibraryName" "L9")] all;)")), "VRZ1401E");
    // Without a match no library is named, and the request is turned away before it is accepted,
    // unlike the unknown L9, which gets a final error message.
    EXPECT_EQ(s.ask(R"(cpscan task["T"] all;)"), std::vector<std::string>{"response unacceptable;"});
}

TEST(Show, ShowexReportsTheDrivesDataAnew)
{
    ServiceUnderTest s(fixture);
    const char* report = R"(Drive."ElementInfoTime" Drive."SenseDataTime")";
    const char* match = R"(streq(Drive."DriveName" "D2"))";
    std::string before = s.show(report, match);
    // Lets time pass so that newly taken times can differ from the old ones; without it the later
    // inequality could fail by chance.
    s.wait(std::chrono::milliseconds(5));
    // A plain show leaves the stored times alone, however much time has passed.
    EXPECT_EQ(s.show(report, match), before);
    std::string fresh = s.data(std::string("showex task[\"T\"] report[") + report + "] match[" + match + "];");
    EXPECT_NE(fresh, before);
    // The times that showex reported were also stored, so an ordinary show now repeats them.
    EXPECT_EQ(s.show(report, match), fresh);
}

// Turns Base64 text back into bytes, independently of the encoder under test. Each character adds
// six bits, and a byte is taken as soon as eight are waiting. For "Zg==", Z is 25 and g is 32,
// which gives 1632 in twelve bits; shifted right by four that is 102, the letter f.
std::vector<std::uint8_t> decode(const std::string& text)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        auto v = alphabet.find(c);
        // Padding is not in the alphabet, so the first "=" ends the loop and the leftover bits are
        // dropped. Any other foreign character would also end it, quietly and with a shortened
        // result.
        if (v == std::string::npos)
            break;
        // Old bits are never cleared but move out at the top, which is well defined for an
        // unsigned value. At most twelve bits are pending at a time, and the cast below keeps the
        // lowest eight after the shift.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

TEST(DeviceBlocks, Base64AsTheStandardHasIt)
{
    auto bytes = [](const char* s) { return std::vector<std::uint8_t>(s, s + std::char_traits<char>::length(s)); };
    EXPECT_EQ(base64Encode(bytes("")), "");
    // One byte needs two padding signs, two bytes need one, and three bytes fill a group of four
    // characters exactly.
    EXPECT_EQ(base64Encode(bytes("f")), "Zg==");
    EXPECT_EQ(base64Encode(bytes("fo")), "Zm8=");
    EXPECT_EQ(base64Encode(bytes("foo")), "Zm9v");
    EXPECT_EQ(base64Encode(bytes("foobar")), "Zm9vYmFy");
    // These bits split into 62, 63 and 60, which covers "+" and "/", the two signs that the plain
    // words above do not produce.
    EXPECT_EQ(base64Encode({0xfb, 0xff}), "+/8=");
}

TEST(DeviceBlocks, DriveElementStatusShowsItsCartridge)
{
    ServiceUnderTest s(fixture);
    Catalogue& cat = s.catalogue();
    auto loaded = decode(cat.text(*cat.find(Drive, "DriveName", "D1"), "ElementInfo"));
    // Stops the test on a wrong size, because the lines below index into the data and would read
    // past a shorter block.
    ASSERT_EQ(loaded.size(), 52u);
    // The first two bytes hold the fixture's element address 0x101, high byte first.
    EXPECT_EQ(loaded[0], 0x01);
    EXPECT_EQ(loaded[1], 0x01);
    EXPECT_EQ(loaded[2], 0x09); // access, full
    // The cartridge name is filled up with blanks, so "P2" takes four characters here.
    EXPECT_EQ(std::string(loaded.begin() + 12, loaded.begin() + 16), "P2  ");
    auto empty = decode(cat.text(*cat.find(Drive, "DriveName", "D2"), "ElementInfo"));
    ASSERT_EQ(empty.size(), 52u);
    // Compared with the loaded drive, just the lowest bit is missing: the drive is accessible but
    // not full.
    EXPECT_EQ(empty[2], 0x08);
    EXPECT_EQ(empty[12], ' ');
    auto sense = decode(cat.text(*cat.find(Drive, "DriveName", "D2"), "SenseData"));
    ASSERT_EQ(sense.size(), 18u);
    EXPECT_EQ(sense[0], 0x70);
    // In fixed-format SCSI sense data the low four bits of this byte are the sense key, and 0
    // means there is nothing to report.
    EXPECT_EQ(sense[2] & 0x0f, 0);
}

TEST(DeviceBlocks, LibraryDataByKindOfLibrary)
{
    ServiceUnderTest s(fixture);
    Catalogue& cat = s.catalogue();
    const Object& manager = *cat.find(Library, "LibraryName", "L1");
    // One byte that the clients drop, then the library data: 3 cells of
    // which 2 are free, 2 drives, one export place.
    auto data = decode(cat.text(manager, "SenseData"));
    ASSERT_EQ(data.size(), 55u);
    // Offsets are written as 1 plus the place in the library data, to step over the leading byte.
    // The three cells are A01, A02 and IO1, so the export slot counts as a cell too.
    EXPECT_EQ(data[1 + 14], 3);
    EXPECT_EQ(data[1 + 18], 2);
    EXPECT_EQ(data[1 + 19], 2);
    EXPECT_EQ(data[1 + 40], 1);
    // The attribute must be absent, not just empty, for this kind of library; the SCSI library
    // below does have it.
    EXPECT_FALSE(cat.value(manager, "CapacityStatisticsData").has_value());
    auto info = decode(cat.text(manager, "ElementData"));
    ASSERT_EQ(info.size(), 236u);
    EXPECT_EQ(info[7], 3);  // slots
    EXPECT_EQ(info[15], 2); // drives

    const Object& scsi = *cat.find(Library, "LibraryName", "L2");
    // A SCSI library gives sense data of the same 18 bytes as a drive, where the other kind gives
    // its 55-byte block under the same attribute name.
    EXPECT_EQ(decode(cat.text(scsi, "SenseData")).size(), 18u);
    EXPECT_EQ(decode(cat.text(scsi, "CapacityStatisticsData")).size(), 88u);
}

} // namespace
} // namespace catalogue
