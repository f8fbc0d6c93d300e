// The exact bytes of every catalogue request, as the server stand-in
// received them, and the requests that must never leave the client.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <regex>
#include <string>

#include "CatalogueInternal.h"
#include "MmServer.h"
#include "zuldcapi.h"

namespace {

using Call = std::function<int(ZULDHandle)>;

// The task id of the first task clause in a request text.
std::string taskIdOf(const std::string& text)
{
    // The pattern takes in the bracket and the opening quote, so the id begins right behind it. In
    // show task["123"] it is found at 5, is 6 characters long, and the id starts at 11.
    const std::string open = "task[\"";
    const std::size_t start = text.find(open);
    // Text without a task clause, including the empty text of a call that sent nothing, gives an
    // empty id. In RequestBytes that then fails the check of the id's shape, with the name of the
    // case, instead of throwing from substr.
    if (start == std::string::npos)
        return "";
    const std::size_t begin = start + open.size();
    // Reads up to the next quote. If that quote were missing, the count would be huge and substr
    // would return the rest of the text.
    return text.substr(begin, text.find('"', begin) - begin);
}

// Puts the id in place of every {tid} and returns the changed copy; the caller's text stays as it
// is. The 5 is the length of "{tid}". The search starts again from the front after each
// replacement, so the loop ends only as long as the id does not itself contain "{tid}". An empty
// id just removes the placeholder.
std::string withTask(std::string text, const std::string& tid)
{
    for (std::size_t at; (at = text.find("{tid}")) != std::string::npos;)
        text.replace(at, 5, tid);
    return text;
}

// Keeps one session open for a whole test and treats what the server received as a growing log,
// with seen marking how much of it has been looked at. A table of requests can thus run over a
// single connection, and each row sees its own bytes.
class CatalogueRequestsE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes the test framework skip the test body, so the tables
        // never run without a connection.
        ASSERT_EQ(zuldConnect(h, server.host().c_str(), server.port(), "app", "ai", "pw"), ZULD_OK);
        // Connecting has already sent the login. Setting the mark behind it keeps those bytes out
        // of the first request that is compared.
        seen = server.raw(1).size();
    }
    void TearDown() override { zuldDeleteHandle(&h); }

    // The bytes the server received since the last look.
    std::string sent()
    {
        // Reading moves the mark, so a second call without a request in between returns an empty
        // string. If the log held 120 bytes at the last look and holds 200 now, the last 80 are
        // returned. A test that makes several calls before looking gets their bytes joined
        // together.
        const std::string all = server.raw(1);
        const std::string fresh = all.substr(seen);
        seen = all.size();
        return fresh;
    }

    // Runs with the default options, without a script or a catalogue. It is declared before the
    // handle, and TearDown deletes the handle before the members are destroyed, so the server
    // outlives the session.
    MmServer server;
    ZULDHandle h = zuldCreateHandle();
    // Offset into server.raw(1), not a count of requests. It must not pass the end of the log,
    // because substr throws for a start beyond the size.
    std::size_t seen = 0;
};

// Every request of one call, checked byte for byte; {tid} stands for the
// request's task id. The stand-in answers every request with accepted and
// success without data, so readers find nothing.
TEST_F(CatalogueRequestsE2E, RequestBytes)
{
    // The lambdas in the table capture these variables by reference and run later in the loop.
    // They must therefore be declared before the table and stay in scope until the loop is done.
    long n = 0;
    long room = 3;
    // Three records in each array match the room of 3 that the getters are told. If one of the two
    // numbers changes, the other and the expected ranges, such as number[1..3], have to follow.
    zuldCartridge cartridges[3];
    zuldCartridgeGroup cartridgeGroups[3];
    zuldSlot slots[3];
    zuldSlotGroup slotGroups[3];
    zuldDrive drives[3];
    zuldDMDrive dmDrives[3];
    zuldDriveManager managers[3];
    zuldLibrary libraries[3];
    zuldVolume volumes[3];
    zuldApplication applications[3];
    zuldAi instances[3];
    zuldDGA dgas[3];
    zuldCGA cgas[3];
    zuldAttributeFromDrives driveAttrs[3];
    zuldAttributeFromCartridges cartridgeAttrs[3];
    char buffer[32];
    // Shared by all attribute readers without being set again. That works because an answer
    // without a value leaves the length as it was, unlike the count of the range getters.
    std::size_t buflen = sizeof buffer;
    // Each range getter call starts with room for three records.
    auto r3 = [&]() -> long* {
        // The reset is needed because the getters write the number of records found back into
        // room. This server returns none, so room would be 0 after the first getter, and a getter
        // with no room is refused with 12 before it sends anything.
        room = 3;
        return &room;
    };

    // One row per request. The line feed stands in an ordinary string after the raw ones, since a
    // raw string would keep \n as a backslash and an n. Uneven spacing belongs to the expected
    // bytes: the blank before the closing bracket in the cartridge and volume reports, and the one
    // in number [1..3] where a single attribute is asked for.
    struct Case {
        const char* name;
        // The handle is a parameter and not captured, so the table does not depend on the
        // fixture's member and the loop decides which session is used.
        Call call;
        // The same empty success means different things. Counters and range getters have found
        // nothing and return 10. The attribute readers take it as an empty value and return 1,
        // like the requests that change something.
        int status;
        // Most requests end with a line feed. The cartridge-group link and the three slot moves do
        // not, and their rows leave it out on purpose. Upper and lower case matter too: reading a
        // cartridge attribute sends cartridge."cartridgepcl", while setting one sends
        // Cartridge."CartridgePCL". Names that look inconsistent here must not be tidied up.
        const char* request;
    } cases[] = {
        // Counters.
        {"num cartridges", [&](ZULDHandle x) { return zuldGetNumCartridges(x, &n, "M"); }, 10,
         R"(show task["{tid}"] reportmode[number] report[Cartridge."CartridgePCL"] match[M];)"
         "\n"},
        {"num cartridges, no match", [&](ZULDHandle x) { return zuldGetNumCartridges(x, &n, nullptr); }, 10,
         R"(show task["{tid}"] reportmode[number] report[Cartridge."CartridgePCL"];)"
         "\n"},
        {"num cartridge groups", [&](ZULDHandle x) { return zuldGetNumCartridgeGroups(x, &n, "M"); }, 10,
         R"(show task["{tid}"] reportmode[number] report[CartridgeGroup."CartridgeGroupId"] match[M];)"
         "\n"},
        {"num slots", [&](ZULDHandle x) { return zuldGetNumSlots(x, &n, "M"); }, 10,
         R"(show task["{tid}"] reportmode[number] report[Slot."SlotId"] match[M];)"
         "\n"},
        {"num slot groups", [&](ZULDHandle x) { return zuldGetNumSlotGroups(x, &n, "M"); }, 10,
         R"(show task["{tid}"] reportmode[number] report[SlotGroup."SlotGroupId"] match[M];)"
         "\n"},
        {"num drives", [&](ZULDHandle x) { return zuldGetNumDrives(x, &n, "M"); }, 10,
         R"(show task["{tid}"] reportmode[number] report[Drive."DriveName"] match[M];)"
         "\n"},
        {"num drive managers", [&](ZULDHandle x) { return zuldGetNumDriveManagers(x, &n, "M"); }, 10,
         R"(show task["{tid}"] reportmode[number] report[DM."DMName"] match[M];)"
         "\n"},
        {"num libraries", [&](ZULDHandle x) { return zuldGetNumLibraries(x, &n, "M"); }, 10,
         R"(show task["{tid}"] reportmode[number] report[Library."LibraryName"] match[M];)"
         "\n"},
        {"num volumes", [&](ZULDHandle x) { return zuldGetNumVolumes(x, &n, "M"); }, 10,
         R"(show task["{tid}"] reportmode[number] report[Volume."VolumeName"] match[M];)"
         "\n"},

        // Range getters with their default orders; start 0 counts as 1.
        {"cartridges", [&](ZULDHandle x) { return zuldGetCartridges(x, 0, r3(), cartridges, nullptr, nullptr); }, 10,
         R"(show task["{tid}"] report[Cartridge."CartridgePCL" Cartridge."CartridgeTypeName" )"
         R"(Cartridge."LibraryName" Cartridge."CartridgeGroupName" Cartridge."ApplicationName" )"
         R"(Cartridge."CartridgeTimeMountedLast" Cartridge."CartridgeTimeMovedLast" )"
         R"(Cartridge."CartridgeState" Cartridge."CartridgeNumberMounts" )"
         R"(Cartridge."CartridgeNumberVolumes" Cartridge."EjectPending" )"
         R"(Cartridge."CartridgeTimeCreated" Cartridge."UserAttribute1" )"
         R"(Cartridge."UserAttribute2" Cartridge."UserAttribute3" Cartridge."UserAttribute4" )"
         R"(Cartridge."UserAttribute5" ] number[1..3] order[strlohi(Cartridge."CartridgePCL")];)"
         "\n"},
        {"cartridge groups",
         [&](ZULDHandle x) { return zuldGetCartridgeGroups(x, 1, r3(), cartridgeGroups, nullptr, nullptr); }, 10,
         R"(show task["{tid}"] report[CartridgeGroup."CartridgeGroupName" )"
         R"(CartridgeGroup."CartridgeGroupPriority" CartridgeGroup."IsScratchPool"] number[1..3] )"
         R"(order[strlohi(CartridgeGroup."CartridgeGroupName")];)"
         "\n"},
        {"slots", [&](ZULDHandle x) { return zuldGetSlots(x, 0, r3(), slots, nullptr, nullptr); }, 10,
         R"(show task["{tid}"] report[Slot] number[1..3] )"
         R"(order[strlohi(Slot."SlotGroupName") strlohi(Slot."SlotName")];)"
         "\n"},
        {"slot groups", [&](ZULDHandle x) { return zuldGetSlotGroups(x, 0, r3(), slotGroups, nullptr, nullptr); }, 10,
         R"(show task["{tid}"] report[SlotGroup."SlotGroupName" SlotGroup."LibraryName" )"
         R"(SlotGroup."Direction"] number[1..3] order[strlohi(SlotGroup."SlotGroupName")];)"
         "\n"},
        {"drives", [&](ZULDHandle x) { return zuldGetDrives(x, 0, r3(), drives, nullptr, nullptr); }, 10,
         R"(show task["{tid}"] report[Drive."DriveName" Drive."Manufacturer" Drive."Model" )"
         R"(Drive."SerialNumber" Drive."LibraryName" Drive."DriveGroupName" Drive."CartridgePCL" )"
         R"(Drive."DriveStateHard" Drive."DriveDisabled" Drive."DriveBroken" )"
         R"(Drive."DriveNumberMounts" Drive."UserAttribute1" Drive."UserAttribute2" )"
         R"(Drive."UserAttribute3" Drive."UserAttribute4" Drive."UserAttribute5" )"
         R"(Drive."ElementInfoTime" Drive."ElementInfo" Drive."SenseDataTime" Drive."SenseData"] )"
         R"(number[1..3] order[strlohi(Drive."DriveName")];)"
         "\n"},
        {"drives, fresh device data",
         [&](ZULDHandle x) { return zuldGetDrivesEx(x, 0, r3(), drives, nullptr, nullptr); }, 10,
         R"(showex task["{tid}"] report[Drive."DriveName" Drive."Manufacturer" Drive."Model" )"
         R"(Drive."SerialNumber" Drive."LibraryName" Drive."DriveGroupName" Drive."CartridgePCL" )"
         R"(Drive."DriveStateHard" Drive."DriveDisabled" Drive."DriveBroken" )"
         R"(Drive."DriveNumberMounts" Drive."UserAttribute1" Drive."UserAttribute2" )"
         R"(Drive."UserAttribute3" Drive."UserAttribute4" Drive."UserAttribute5" )"
         R"(Drive."ElementInfoTime" Drive."ElementInfo" Drive."SenseDataTime" Drive."SenseData"] )"
         R"(number[1..3] order[strlohi(Drive."DriveName")];)"
         "\n"},
        {"drive-manager drives", [&](ZULDHandle x) { return zuldGetDMDrives(x, 0, r3(), dmDrives, nullptr, nullptr); },
         10,
         R"(show task["{tid}"] report[DM."DMName" DM."DMhost" DM."Handle" Drive."DriveName" )"
         R"(Drive."Manufacturer" Drive."Model" Drive."SerialNumber" Drive."LibraryName" )"
         R"(Drive."DriveGroupName" Drive."CartridgePCL" Drive."DriveStateHard" )"
         R"(Drive."DriveDisabled" Drive."DriveBroken" Drive."DriveNumberMounts" )"
         R"(Drive."ElementInfoTime" Drive."ElementInfo" Drive."SenseDataTime" Drive."SenseData"] )"
         R"(number[1..3] order[strlohi(Drive."DriveName")];)"
         "\n"},
        {"drive managers", [&](ZULDHandle x) { return zuldGetDriveManagers(x, 0, r3(), managers, nullptr, nullptr); },
         10,
         R"(show task["{tid}"] report[DM."DMName" DM."DriveName" DM."Host" DM."Handle" )"
         R"(DM."DmStateSoft" DM."DmStateHard"] number[1..3] order[strlohi(DM."DMName")];)"
         "\n"},
        {"libraries", [&](ZULDHandle x) { return zuldGetLibraries(x, 0, r3(), libraries, nullptr, nullptr); }, 10,
         R"(show task["{tid}"] report[Library."LibraryName" Library."LMName" )"
         R"(Library."LibraryOnline" Library."LibraryDisabled" Library."LibraryBroken" )"
         R"(Library."NeedsAttention" Library."UserAttribute1" Library."UserAttribute2" )"
         R"(Library."UserAttribute3" Library."UserAttribute4" Library."UserAttribute5" )"
         R"(Library."ElementDataTime" Library."InquiryData" Library."ElementData" )"
         R"(Library."SenseData" Library."CapacityStatisticsData" Library."LibraryFailure"] )"
         R"(number[1..3] order[strlohi(Library."LibraryName")];)"
         "\n"},
        {"volumes", [&](ZULDHandle x) { return zuldGetVolumes(x, 0, r3(), volumes, nullptr, nullptr); }, 10,
         R"(show task["{tid}"] report[Volume."VolumeName" Cartridge."CartridgePCL" )"
         R"(Cartridge."CartridgeGroupName" Volume."ApplicationName" )"
         R"(Volume."VolumeTimeMountedLast" Volume."VolumeTimeCreated" )"
         R"(Volume."VolumeNumberMounts" Volume."UserAttribute1" Volume."UserAttribute2" )"
         R"(Volume."UserAttribute3" Volume."UserAttribute4" Volume."UserAttribute5" ] )"
         R"(number[1..3] order[strlohi(Volume."VolumeName")];)"
         "\n"},
        {"applications", [&](ZULDHandle x) { return zuldGetApplication(x, 0, r3(), applications, nullptr, nullptr); },
         10,
         R"(show task["{tid}"] report[Application."ApplicationName" )"
         R"(Application."ApplicationDisabled"] number[1..3] )"
         R"(order[strlohi(Application."ApplicationName")];)"
         "\n"},
        {"application instances", [&](ZULDHandle x) { return zuldGetAi(x, 0, r3(), instances, nullptr, nullptr); }, 10,
         R"(show task["{tid}"] report[Ai."AiName" Ai."ApplicationName" Ai."AiDisabled" )"
         R"(Ai."Privilege" Ai."DefaultPriority"] number[1..3] order[strlohi(Ai."AiName")];)"
         "\n"},
        {"drive-group links", [&](ZULDHandle x) { return zuldGetDGA(x, 0, r3(), dgas, nullptr, nullptr); }, 10,
         R"(show task["{tid}"] report[DriveGroupApplication."DriveGroupApplicationId" )"
         R"(DriveGroupApplication."DriveGroupName" DriveGroupApplication."ApplicationName" )"
         R"(DriveGroupApplication."DriveGroupApplicationPriority"] number[1..3] )"
         R"(order[strlohi(DriveGroupApplication."ApplicationName")];)"
         "\n"},
        {"cartridge-group links", [&](ZULDHandle x) { return zuldGetCGA(x, 0, r3(), cgas, nullptr, nullptr); }, 10,
         R"(show task["{tid}"] report[CartridgeGroupApplication."CartridgeGroupApplicationId" )"
         R"(CartridgeGroupApplication."CartridgeGroupName" )"
         R"(CartridgeGroupApplication."ApplicationName" )"
         R"(CartridgeGroupApplication."CartridgeGroupApplicationPriority"] number[1..3] )"
         R"(order[strlohi(CartridgeGroupApplication."ApplicationName")];)"
         "\n"},
        {"one attribute of drives",
         [&](ZULDHandle x) {
             // The attribute's name becomes the second column of the report, behind the drive name
             // that tells which drive a value belongs to. The default order is by that same drive
             // name.
             return zuldGetAttributeFromDrives(x, 0, r3(), "SerialNumber", driveAttrs, nullptr, nullptr);
         },
         10,
         R"(show task["{tid}"] report[Drive."DriveName" Drive."SerialNumber"] number [1..3] )"
         R"(order[strlohi(Drive."DriveName")];)"
         "\n"},
        {"one attribute of cartridges",
         [&](ZULDHandle x) {
             // Works like the drive request above, with the PCL as the first column and as the
             // default order.
             return zuldGetAttributeFromCartridges(x, 0, r3(), "UserAttribute2", cartridgeAttrs, nullptr, nullptr);
         },
         10,
         R"(show task["{tid}"] report[Cartridge."CartridgePCL" Cartridge."UserAttribute2"] )"
         R"(number [1..3] order[strlohi(Cartridge."CartridgePCL")];)"
         "\n"},

        // The caller's match and order go in unchanged, after the range.
        {"slots, caller's match and order",
         [&](ZULDHandle x) {
             // The range ends at start + room - 1, here 5 + 3 - 1 = 7. The room is a count of
             // records and not the last position, so an end of 8 would ask for one record more
             // than the array holds.
             room = 3;
             return zuldGetSlots(x, 5, &room, slots, R"(streq(Slot."SlotName" "S1"))", R"(strhilo(Slot."SlotName"))");
         },
         10,
         R"(show task["{tid}"] report[Slot] number[5..7] match[streq(Slot."SlotName" "S1")] )"
         R"(order[strhilo(Slot."SlotName")];)"
         "\n"},
        // Ranges beyond the reach of an int, negative starts, and a range
        // that would pass the largest long.
        {"range of longs",
         [&](ZULDHandle x) {
             // 5000000000 + 3 - 1 = 5000000002. Both ends are above 2147483647, so start, end and
             // their formatting all have to keep the full width of a long.
             room = 3;
             return zuldGetSlots(x, 5000000000L, &room, slots, nullptr, "o");
         },
         10,
         R"(show task["{tid}"] report[Slot] number[5000000000..5000000002] order[o];)"
         "\n"},
        {"negative start",
         [&](ZULDHandle x) {
             // Only a start of 0 is turned into 1. A negative start goes out as given, and the end
             // follows from the same sum: -5 + 3 - 1 = -3.
             room = 3;
             return zuldGetSlots(x, -5, &room, slots, nullptr, "o");
         },
         10,
         R"(show task["{tid}"] report[Slot] number[-5..-3] order[o];)"
         "\n"},
        {"range ends at the largest long",
         [&](ZULDHandle x) {
             // The sum would be LONG_MAX + 1, which a long can't hold. The end is therefore held
             // at LONG_MAX, and the request covers two positions although there is room for three.
             // The digits in the expected text are those of a 64-bit long.
             room = 3;
             return zuldGetSlots(x, LONG_MAX - 1, &room, slots, nullptr, "o");
         },
         10,
         R"(show task["{tid}"] report[Slot] number[9223372036854775806..9223372036854775807] )"
         R"(order[o];)"
         "\n"},

        // Attribute readers and writers.
        {"single attribute",
         [&](ZULDHandle x) {
             // The match is the caller's own expression and goes between the brackets unquoted.
             // Object and attribute together form the report entry. Here match comes before
             // report, the other way round from the range getters.
             return zuldGetSingleAttribute(x, "M", "Cartridge", "CartridgeGroupName", buffer, sizeof buffer);
         },
         1,
         R"(show task["{tid}"] match[M] report[Cartridge."CartridgeGroupName"];)"
         "\n"},
        {"cartridge attribute", [&](ZULDHandle x) { return zuldGetCartridgeAttribute(x, "P1", "A", buffer, &buflen); },
         1,
         R"(show task["{tid}"] match[streq(cartridge."cartridgepcl" "P1")] )"
         R"(report[cartridge."A"];)"
         "\n"},
        {"drive attribute", [&](ZULDHandle x) { return zuldGetDriveAttribute(x, "D1", "A", buffer, &buflen); }, 1,
         R"(show task["{tid}"] match[streq(drive."drivename" "D1")] report[drive."A"];)"
         "\n"},
        {"library attribute", [&](ZULDHandle x) { return zuldGetLibraryAttribute(x, "L1", "A", buffer, &buflen); }, 1,
         R"(show task["{tid}"] match[streq(library."libraryname" "L1")] report[library."A"];)"
         "\n"},
        {"volume attribute", [&](ZULDHandle x) { return zuldGetVolumeAttribute(x, "V1", "A", buffer, &buflen); }, 1,
         R"(show task["{tid}"] match[streq(volume."volumename" "V1")] report[volume."A"];)"
         "\n"},
        {"attribute read by regular expression",
         [&](ZULDHandle x) {
             // This calls the internal function directly, with the comparison as an argument.
             // "regex", "Drive", "DriveName" and "^D" make up the match, and "Model" is the
             // attribute that gets reported. The rows for the public readers show the same form
             // with streq.
             return getObjectAttribute(x, "regex", "Drive", "DriveName", "^D", "Model", buffer, &buflen);
         },
         1,
         R"(show task["{tid}"] match[regex("^D" Drive."DriveName")] report[Drive."Model"];)"
         "\n"},
        {"set cartridge attribute", [&](ZULDHandle x) { return zuldSetCartridgeAttribute(x, "P1", "A", "v"); }, 1,
         R"(attribute task["{tid}"] match[streq(Cartridge."CartridgePCL" "P1")] )"
         R"(set[Cartridge."A" "v"];)"
         "\n"},
        {"set drive attribute", [&](ZULDHandle x) { return zuldSetDriveAttribute(x, "D1", "A", "v"); }, 1,
         R"(attribute task["{tid}"] match[streq(drive."drivename" "D1")] set[drive."A" "v"];)"
         "\n"},
        {"set library attribute", [&](ZULDHandle x) { return zuldSetLibraryAttribute(x, "L1", "A", "v"); }, 1,
         R"(attribute task["{tid}"] match[streq(library."libraryname" "L1")] )"
         R"(set[library."A" "v"];)"
         "\n"},
        {"set volume attribute", [&](ZULDHandle x) { return zuldSetVolumeAttribute(x, "V1", "A", "v"); }, 1,
         R"(attribute task["{tid}"] match[streq(volume."volumename" "V1")] )"
         R"(set[volume."A" "v"];)"
         "\n"},
        {"set where the attribute exists",
         [&](ZULDHandle x) { return setObjectAttribute(x, "isattr", "Cartridge", "Mark", nullptr, "Mark", ""); }, 1,
         R"(attribute task["{tid}"] match[isattr(Cartridge."Mark")] set[Cartridge."Mark" ""];)"
         "\n"},
        {"unset attribute",
         [&](ZULDHandle x) {
             // The match is passed as a finished expression, unlike in the setters, which build
             // theirs from a key and its value. unset names the attribute without a value, so it
             // differs from setting the attribute to an empty string as in the row before.
             return unsetObjectAttribute(x, R"(streq(CartridgeGroup."CartridgeGroupName" "G"))", "CartridgeGroup",
                                         "ORVSEQ00000001");
         },
         1,
         R"(attribute task["{tid}"] match[streq(CartridgeGroup."CartridgeGroupName" "G")] )"
         R"(unset[CartridgeGroup."ORVSEQ00000001"];)"
         "\n"},
        {"enable drive", [&](ZULDHandle x) { return zuldEnableDrive(x, "D1"); }, 1,
         R"(attribute task["{tid}"] match[regex("D1" drive."drivename")] )"
         R"(set[drive."drivedisabled" "false"];)"
         "\n"},
        {"disable drive", [&](ZULDHandle x) { return zuldDisableDrive(x, "D1"); }, 1,
         R"(attribute task["{tid}"] match[regex("D1" drive."drivename")] )"
         R"(set[drive."drivedisabled" "true"];)"
         "\n"},
        {"enable library", [&](ZULDHandle x) { return zuldEnableLibrary(x, "L1"); }, 1,
         R"(attribute task["{tid}"] match[streq(library."libraryname" "L1")] )"
         R"(set[library."online" "true"];)"
         "\n"},
        {"disable library", [&](ZULDHandle x) { return zuldDisableLibrary(x, "L1"); }, 1,
         R"(attribute task["{tid}"] match[streq(library."libraryname" "L1")] )"
         R"(set[library."online" "false"];)"
         "\n"},
        {"move to cartridge group", [&](ZULDHandle x) { return zuldMoveToCartridgeGroup(x, "AB", "G"); }, 1,
         R"(attribute task["{tid}"] match[regex("^AB" cartridge."cartridgepcl")] )"
         R"(set[cartridge."cartridgegroupname" "G"];)"
         "\n"},
        {"move to cartridge group, anchored already",
         [&](ZULDHandle x) { return zuldMoveToCartridgeGroup(x, "^AB", "G"); }, 1,
         R"(attribute task["{tid}"] match[regex("^AB" cartridge."cartridgepcl")] )"
         R"(set[cartridge."cartridgegroupname" "G"];)"
         "\n"},
        {"move to drive group", [&](ZULDHandle x) { return zuldMoveToDriveGroup(x, "D", "G"); }, 1,
         R"(attribute task["{tid}"] match[regex("D" drive."drivename")] )"
         R"(set[drive."drivegroupname" "G"];)"
         "\n"},
        {"move selected cartridges to a group",
         [&](ZULDHandle x) { return zuldK48MoveToCartridgeGroup(x, "G", "M", "O"); }, 1,
         R"(attribute task["{tid}"] set[Cartridge."CartridgeGroupName" "G"] match[M] order[O];)"
         "\n"},
        {"move selected cartridges to a group, no order",
         [&](ZULDHandle x) { return zuldK48MoveToCartridgeGroup(x, "G", "M", nullptr); }, 1,
         R"(attribute task["{tid}"] set[Cartridge."CartridgeGroupName" "G"] match[M];)"
         "\n"},

        // Creators; priorities out of range become 1000.
        {"cartridge group, scratch, priority 0", [&](ZULDHandle x) { return zuldCreateCartridgeGroup(x, "G", 1, 0); },
         1,
         R"(create task["{tid}"] type[CartridgeGroup] set["CartridgeGroupName" "G"] )"
         R"(set["IsScratchPool" "true"] set["CartridgeGroupPriority" "1000"];)"
         "\n"},
        {"cartridge group, priority 1", [&](ZULDHandle x) { return zuldCreateCartridgeGroup(x, "G", 0, 1); }, 1,
         R"(create task["{tid}"] type[CartridgeGroup] set["CartridgeGroupName" "G"] )"
         R"(set["CartridgeGroupPriority" "1"];)"
         "\n"},
        {"cartridge group, priority 1000", [&](ZULDHandle x) { return zuldCreateCartridgeGroup(x, "G", 0, 1000); }, 1,
         R"(create task["{tid}"] type[CartridgeGroup] set["CartridgeGroupName" "G"] )"
         R"(set["CartridgeGroupPriority" "1000"];)"
         "\n"},
        {"cartridge group, priority 1001", [&](ZULDHandle x) { return zuldCreateCartridgeGroup(x, "G", 0, 1001); }, 1,
         R"(create task["{tid}"] type[CartridgeGroup] set["CartridgeGroupName" "G"] )"
         R"(set["CartridgeGroupPriority" "1000"];)"
         "\n"},
        {"cartridge group, priority -1", [&](ZULDHandle x) { return zuldCreateCartridgeGroup(x, "G", 7, -1); }, 1,
         R"(create task["{tid}"] type[CartridgeGroup] set["CartridgeGroupName" "G"] )"
         R"(set["IsScratchPool" "true"] set["CartridgeGroupPriority" "1000"];)"
         "\n"},
        {"drive group, priority 0", [&](ZULDHandle x) { return zuldCreateDriveGroup(x, "G", 0); }, 1,
         R"(create task["{tid}"] type[DriveGroup] set["DriveGroupName" "G"] )"
         R"(set["DriveGroupPriority" "0"];)"
         "\n"},
        {"drive group, priority 1", [&](ZULDHandle x) { return zuldCreateDriveGroup(x, "G", 1); }, 1,
         R"(create task["{tid}"] type[DriveGroup] set["DriveGroupName" "G"] )"
         R"(set["DriveGroupPriority" "1"];)"
         "\n"},
        {"drive group, priority 1000", [&](ZULDHandle x) { return zuldCreateDriveGroup(x, "G", 1000); }, 1,
         R"(create task["{tid}"] type[DriveGroup] set["DriveGroupName" "G"] )"
         R"(set["DriveGroupPriority" "1000"];)"
         "\n"},
        {"drive group, priority 1001", [&](ZULDHandle x) { return zuldCreateDriveGroup(x, "G", 1001); }, 1,
         R"(create task["{tid}"] type[DriveGroup] set["DriveGroupName" "G"] )"
         R"(set["DriveGroupPriority" "1000"];)"
         "\n"},
        {"drive group, priority -1", [&](ZULDHandle x) { return zuldCreateDriveGroup(x, "G", -1); }, 1,
         R"(create task["{tid}"] type[DriveGroup] set["DriveGroupName" "G"] )"
         R"(set["DriveGroupPriority" "1000"];)"
         "\n"},
        {"application", [&](ZULDHandle x) { return zuldCreateApplication(x, "App"); }, 1,
         R"(create task["{tid}"] type[Application] set["ApplicationName" "App"];)"
         "\n"},
        {"administrator instance", [&](ZULDHandle x) { return zuldCreateAi(x, "App", "I", 1); }, 1,
         R"(create task["{tid}"] type[Ai] set["AIName" "I"] set["Privilege" "Administrator"] )"
         R"(set["ApplicationName" "App"];)"
         "\n"},
        {"standard instance", [&](ZULDHandle x) { return zuldCreateAi(x, "App", "I", 0); }, 1,
         R"(create task["{tid}"] type[Ai] set["AIName" "I"] set["ApplicationName" "App"];)"
         "\n"},
        {"instance, privilege 2 is standard", [&](ZULDHandle x) { return zuldCreateAi(x, "App", "I", 2); }, 1,
         R"(create task["{tid}"] type[Ai] set["AIName" "I"] set["ApplicationName" "App"];)"
         "\n"},
        {"drive-group link", [&](ZULDHandle x) { return zuldCreateDGA(x, "DG", "App"); }, 1,
         R"(create task["{tid}"] type[DriveGroupApplication] set["DriveGroupName" "DG"] )"
         R"(set["ApplicationName" "App"];)"
         "\n"},
        {"cartridge-group link, no line feed", [&](ZULDHandle x) { return zuldCreateCGA(x, "CG", "App"); }, 1,
         R"(create task["{tid}"] type[CartridgeGroupApplication] set["CartridgeGroupName" "CG"] )"
         R"(set["ApplicationName" "App"];)"},

        // Deleters.
        {"delete application", [&](ZULDHandle x) { return zuldDeleteApplication(x, "App"); }, 1,
         R"(delete task["{tid}"] type[Application] )"
         R"(match[or(streq(Application."ApplicationName" "App"))];)"
         "\n"},
        {"delete instance", [&](ZULDHandle x) { return zuldDeleteAi(x, "App", "I"); }, 1,
         R"(delete task["{tid}"] type[Ai] match[and(or(regex("^I(:[0-9].*)?$" AI."AIName" )) )"
         R"(streq(AI."ApplicationName" "App"))];)"
         "\n"},
        {"delete drive-group link", [&](ZULDHandle x) { return zuldDeleteDGA(x, "DG", "App"); }, 1,
         R"(delete task["{tid}"] type[DriveGroupApplication] )"
         R"(match[and(streq(DriveGroupApplication."ApplicationName" "App") )"
         R"(streq(DriveGroupApplication."DriveGroupName" "DG"))];)"
         "\n"},
        {"delete cartridge-group link", [&](ZULDHandle x) { return zuldDeleteCGA(x, "CG", "App"); }, 1,
         R"(delete task["{tid}"] type[CartridgeGroupApplication] )"
         R"(match[and(streq(CartridgeGroupApplication."ApplicationName" "App") )"
         R"(streq(CartridgeGroupApplication."CartridgeGroupName" "CG"))];)"
         "\n"},

        // Volume allocation: a PCL wins over a type.
        {"allocate on a cartridge", [&](ZULDHandle x) { return zuldAllocateVolume(x, "V1", "P1", "T1"); }, 1,
         R"(allocate task["{tid}"] volname["V1"] match[streq(Cartridge."CartridgePCL" "P1")];)"
         "\n"},
        {"allocate on a cartridge type", [&](ZULDHandle x) { return zuldAllocateVolume(x, "V1", nullptr, "T1"); }, 1,
         R"(allocate task["{tid}"] volname["V1"] match[streq(Cartridge."CartridgeType" "T1")];)"
         "\n"},
        {"allocate anywhere", [&](ZULDHandle x) { return zuldAllocateVolume(x, "V1", nullptr, nullptr); }, 1,
         R"(allocate task["{tid}"] volname["V1"];)"
         "\n"},
        {"deallocate", [&](ZULDHandle x) { return zuldDeallocateVolume(x, "V1"); }, 1,
         R"(deallocate task["{tid}"] volname["V1"];)"
         "\n"},

        // Slot moves between library slots: only the text after the last dash.
        {"move, no dash", [&](ZULDHandle x) { return zuldMove(x, "L1", "17", "42", nullptr); }, 1,
         R"(move task["{tid}"] library["L1" "17" "42"];)"},
        {"move, dashes", [&](ZULDHandle x) { return zuldMove(x, "L1", "A-B-17", "C-42", nullptr); }, 1,
         R"(move task["{tid}"] library["L1" "17" "42"];)"},
        {"move, trailing dash", [&](ZULDHandle x) { return zuldMove(x, "L1", "A-", "42", nullptr); }, 1,
         R"(move task["{tid}"] library["L1" "" "42"];)"},
    };

    // The expected text is filled with the very id that was received, so comparing the texts alone
    // would let any id through. This pattern is the separate check: 15 to 20 digits and nothing
    // else, since regex_match has to cover the whole id.
    const std::regex taskIdShape("[0-9]{15,20}");
    // All rows share one session, so the order within the loop matters: call, take the bytes,
    // compare. If a row did not take its bytes, they would be added to those of the next row, and
    // the failure would carry the wrong name.
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(h), c.status) << c.name;
        const std::string bytes = sent();
        const std::string tid = taskIdOf(bytes);
        EXPECT_TRUE(std::regex_match(tid, taskIdShape)) << c.name << ": " << tid;
        // Comparing everything that arrived since the last row also catches a second request, a
        // missing line feed or stray bytes after the semicolon, which a search for the expected
        // text would miss.
        EXPECT_EQ(bytes, withTask(c.request, tid)) << c.name;
    }
}

// The last argument, true, makes a request quiet. The statement stays the same, but its task id
// starts with *Log*. Such an id would not fit the digits-only pattern of RequestBytes, so the
// prefix is checked here instead.
TEST_F(CatalogueRequestsE2E, QuietRequestsCarryTheQuietTaskId)
{
    long n = 5;
    zuldLibrary library[1];
    long room = 1;
    // Calls the internal counter, which takes the reported column as a ready expression. The
    // public counters have no argument for a quiet request.
    EXPECT_EQ(getNumObjects(h, R"(Cartridge."CartridgePCL")", &n, "M", true), ZULD_NOT_FOUND);
    std::string bytes = sent();
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with the prefix.
    EXPECT_EQ(bytes.rfind(R"(show task["*Log*)", 0), 0u) << bytes;
    // taskIdOf returns the whole id, including *Log*, so filling it in checks the rest of the
    // statement byte for byte.
    EXPECT_EQ(bytes, withTask(R"(show task["{tid}"] reportmode[number] )"
                              R"(report[Cartridge."CartridgePCL"] match[M];)"
                              "\n",
                              taskIdOf(bytes)));
    // A start of 2 with room for one record gives 2 + 1 - 1 = 2, so the range is 2..2. The order
    // is left null, and the default order by library name takes its place even though a match is
    // given.
    EXPECT_EQ(zuldGetLibraries_(h, 2, &room, library, "M", nullptr, true), ZULD_NOT_FOUND);
    bytes = sent();
    EXPECT_EQ(bytes.rfind(R"(show task["*Log*)", 0), 0u) << bytes;
    // Compares just the end of the request, from the bracket that closes the report list. The list
    // itself is checked byte for byte in RequestBytes, through the public library getter.
    EXPECT_NE(bytes.find(R"(] number[2..2] match[M] order[strlohi(Library."LibraryName")];)"
                         "\n"),
              std::string::npos)
        << bytes;
}

// Arguments that are missing or could end a quoted value or the statement
// early: the call fails with its status and sends nothing.
TEST_F(CatalogueRequestsE2E, RefusedBeforeAnythingIsSent)
{
    // A valid count for the rows that lack something else, so that the status can only come from
    // the argument under test. zero and negative are the two rooms that are refused although the
    // pointer is there.
    long n = 3;
    long zero = 0;
    long negative = -1;
    zuldDrive drives[3];
    zuldAttributeFromDrives attrs[3];
    char buffer[16];
    std::size_t buflen = sizeof buffer;
    zuldFailure f;
    // The status tells the kinds of refusal apart. A count that is missing, zero or negative gives
    // 12. A quote, backslash or semicolon gives 2; the backslash matters because "A\" would no
    // longer end at its closing quote. A missing name or pointer gives 13 in some calls and 2 in
    // others: a cartridge group without a name returns 13, an application without one returns 2.
    // Callers may depend on the difference, so it is spelled out row by row.
    struct Case {
        const char* name;
        // Taking the handle as a parameter matters in this table, because the loop runs each call
        // twice, once with the session and once with a null handle.
        Call call;
        int status;
    } cases[] = {
        {"counter without count", [&](ZULDHandle x) { return zuldGetNumDrives(x, nullptr, "M"); }, 12},
        {"getter without count", [&](ZULDHandle x) { return zuldGetDrives(x, 0, nullptr, drives, nullptr, nullptr); },
         12},
        {"getter with no room", [&](ZULDHandle x) { return zuldGetDrives(x, 0, &zero, drives, nullptr, nullptr); }, 12},
        {"getter with negative room",
         [&](ZULDHandle x) { return zuldGetDrives(x, 0, &negative, drives, nullptr, nullptr); }, 12},
        {"getter without records", [&](ZULDHandle x) { return zuldGetDrives(x, 0, &n, nullptr, nullptr, nullptr); },
         13},
        {"attribute getter without attribute",
         [&](ZULDHandle x) { return zuldGetAttributeFromDrives(x, 0, &n, nullptr, attrs, nullptr, nullptr); }, 13},
        {"attribute getter, attribute with quote",
         [&](ZULDHandle x) { return zuldGetAttributeFromDrives(x, 0, &n, "A\"B", attrs, nullptr, nullptr); }, 2},
        {"single attribute without match",
         [&](ZULDHandle x) { return zuldGetSingleAttribute(x, nullptr, "O", "A", buffer, 16); }, 13},
        {"single attribute without buffer",
         [&](ZULDHandle x) { return zuldGetSingleAttribute(x, "M", "O", "A", nullptr, 16); }, 13},
        {"single attribute, object that ends the statement",
         [&](ZULDHandle x) { return zuldGetSingleAttribute(x, "M", "O;", "A", buffer, 16); }, 2},
        {"single attribute, attribute with backslash",
         [&](ZULDHandle x) { return zuldGetSingleAttribute(x, "M", "O", "A\\", buffer, 16); }, 2},
        {"attribute reader without key",
         [&](ZULDHandle x) { return zuldGetDriveAttribute(x, nullptr, "A", buffer, &buflen); }, 13},
        {"attribute reader without length",
         [&](ZULDHandle x) { return zuldGetDriveAttribute(x, "D", "A", buffer, nullptr); }, 13},
        {"attribute reader, key with quote",
         [&](ZULDHandle x) { return zuldGetVolumeAttribute(x, "V\"1", "A", buffer, &buflen); }, 2},
        {"attribute writer without key", [&](ZULDHandle x) { return zuldSetCartridgeAttribute(x, nullptr, "A", "v"); },
         13},
        {"attribute writer without value",
         [&](ZULDHandle x) { return zuldSetCartridgeAttribute(x, "P", "A", nullptr); }, 13},
        {"attribute writer, value with semicolon",
         [&](ZULDHandle x) { return zuldSetLibraryAttribute(x, "L", "A", "v;x"); }, 2},
        {"attribute writer, name with backslash",
         [&](ZULDHandle x) { return zuldSetVolumeAttribute(x, "V", "A\\", "v"); }, 2},
        {"unset without match", [&](ZULDHandle x) { return unsetObjectAttribute(x, nullptr, "O", "A"); }, 13},
        {"enable drive without name", [&](ZULDHandle x) { return zuldEnableDrive(x, nullptr); }, 13},
        {"disable library, name with quote", [&](ZULDHandle x) { return zuldDisableLibrary(x, "L\"1"); }, 2},
        {"cartridge group move without PCL", [&](ZULDHandle x) { return zuldMoveToCartridgeGroup(x, nullptr, "G"); },
         2},
        {"cartridge group move, group with quote",
         [&](ZULDHandle x) { return zuldMoveToCartridgeGroup(x, "P", "G\"x"); }, 2},
        {"drive group move without match", [&](ZULDHandle x) { return zuldMoveToDriveGroup(x, nullptr, "G"); }, 13},
        {"drive group move, group with backslash", [&](ZULDHandle x) { return zuldMoveToDriveGroup(x, "D", "G\\"); },
         2},
        {"selected cartridges move without match",
         [&](ZULDHandle x) { return zuldK48MoveToCartridgeGroup(x, "G", nullptr, nullptr); }, 2},
        {"selected cartridges move, group with semicolon",
         [&](ZULDHandle x) { return zuldK48MoveToCartridgeGroup(x, "G;", "M", nullptr); }, 2},
        {"cartridge group without name", [&](ZULDHandle x) { return zuldCreateCartridgeGroup(x, nullptr, 0, 1); }, 13},
        {"cartridge group, name with quote", [&](ZULDHandle x) { return zuldCreateCartridgeGroup(x, "G\"", 0, 1); }, 2},
        {"drive group without name", [&](ZULDHandle x) { return zuldCreateDriveGroup(x, nullptr, 1); }, 13},
        {"drive group, name with semicolon", [&](ZULDHandle x) { return zuldCreateDriveGroup(x, "G;", 1); }, 2},
        {"application without name", [&](ZULDHandle x) { return zuldCreateApplication(x, nullptr); }, 2},
        {"instance without application", [&](ZULDHandle x) { return zuldCreateAi(x, nullptr, "I", 0); }, 2},
        {"instance, name with backslash", [&](ZULDHandle x) { return zuldCreateAi(x, "A", "I\\", 0); }, 2},
        {"drive-group link without group", [&](ZULDHandle x) { return zuldCreateDGA(x, nullptr, "A"); }, 2},
        {"cartridge-group link, group with quote", [&](ZULDHandle x) { return zuldCreateCGA(x, "G\"", "A"); }, 2},
        {"delete application without name", [&](ZULDHandle x) { return zuldDeleteApplication(x, nullptr); }, 2},
        {"delete instance without name", [&](ZULDHandle x) { return zuldDeleteAi(x, "A", nullptr); }, 2},
        {"delete instance, application with semicolon", [&](ZULDHandle x) { return zuldDeleteAi(x, "A;", "I"); }, 2},
        {"delete drive-group link without application", [&](ZULDHandle x) { return zuldDeleteDGA(x, "G", nullptr); },
         2},
        {"delete cartridge-group link, group with quote", [&](ZULDHandle x) { return zuldDeleteCGA(x, "G\"", "A"); },
         2},
        {"allocate without volume", [&](ZULDHandle x) { return zuldAllocateVolume(x, nullptr, "P", nullptr); }, 2},
        {"allocate, PCL with quote", [&](ZULDHandle x) { return zuldAllocateVolume(x, "V", "P\"", nullptr); }, 2},
        {"allocate, type with backslash", [&](ZULDHandle x) { return zuldAllocateVolume(x, "V", nullptr, "T\\"); }, 2},
        {"deallocate without volume", [&](ZULDHandle x) { return zuldDeallocateVolume(x, nullptr); }, 2},
        {"deallocate, volume with semicolon", [&](ZULDHandle x) { return zuldDeallocateVolume(x, "V;"); }, 2},
        {"slot group move without PCL", [&](ZULDHandle x) { return zuldMoveToSlotGroup(x, nullptr, "G", &f); }, 13},
        {"slot group move without group", [&](ZULDHandle x) { return zuldMoveToSlotGroup(x, "P", nullptr, &f); }, 13},
        {"slot group move, PCL with quote", [&](ZULDHandle x) { return zuldMoveToSlotGroup(x, "P\"", "G", &f); }, 2},
        {"slot group move, group with semicolon", [&](ZULDHandle x) { return zuldMoveToSlotGroup(x, "P", "G;", &f); },
         2},
        {"move without library", [&](ZULDHandle x) { return zuldMove(x, nullptr, "1", "2", &f); }, 13},
        {"move without target", [&](ZULDHandle x) { return zuldMove(x, "L", "1", nullptr, &f); }, 13},
        {"move, library with quote", [&](ZULDHandle x) { return zuldMove(x, "L\"", "1", "2", &f); }, 2},
        {"move, slot with backslash", [&](ZULDHandle x) { return zuldMove(x, "L", "A-1\\", "2", &f); }, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(h), c.status) << c.name;
        // The status alone would not show whether a request had gone out first. The empty string
        // proves that the arguments were checked before anything was written to the connection,
        // and it confirms that the next row starts with nothing left over.
        EXPECT_EQ(sent(), "") << c.name;
        // The arguments are still the bad ones, so this also fixes the order of the checks: a null
        // handle is reported ahead of any missing or unquotable argument.
        EXPECT_EQ(c.call(nullptr), ZULD_INVALID_HANDLE) << c.name;
    }
    // A refused call must not touch the caller's count. n went into several getters that were
    // refused for other reasons and is still 3, and the room of 0 was not replaced by a default.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(zero, 0);
}

} // namespace
