// The status of slots, libraries, drives and mounts, where a cartridge is
// and its capacity page, against the media-manager server stand-in: the
// requests each function sends, in order, and what it makes of the answers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "StatusE2EFixture.h"
#include "zuldcapi.h"

namespace statustest {
namespace {

class StatusElementsE2E : public StatusE2E {};

const char* const kSlotShow = R"(report\[Slot\] number\[first\])";
const char* const kLibraries = R"(^show .*report\[Library\."LibraryName" Library\."LMName")";
const char* const kDrives = R"(^show .*report\[Drive\."DriveName" Drive\."Manufacturer")";
const char* const kManagers = R"(^show .*report\[DM\."DMName")";
const char* const kCartridges = R"(^show .*report\[Cartridge\."CartridgePCL" Cartridge\."CartridgeTypeName")";

// The condition has to come without its last parenthesis. A raw literal ends at the first
// parenthesis followed by a quote, so the one after "S1" only closes the literal, and the text
// added here closes both streq and and. The result ends in streq(Slot."LibraryName" "LIB1")
// streq(Slot."SlotName" "S1"))].
std::string slotShow(const std::string& condition)
{
    return R"(show task["{tid}"] report[Slot] number[first] match[and(streq(Slot."LibraryName" "LIB1") )" + condition +
           "))];\n";
}
const std::string kSlotS1 = slotShow(R"(streq(Slot."SlotName" "S1")");
const std::string kSlotOfVolume = slotShow(R"(streq(Volume."VolumeName" "VOL001")");

// An empty selector gives the audit of a whole library and leaves a blank before the semicolon,
// which the exact comparison expects. A single slot is audited as a range from that slot to
// itself.
std::string audit(const std::string& selector, const std::string& library = "LIB1")
{
    return R"(cpscan task["{tid}"] match[streq(Library."LibraryName" ")" + library + "\")] " + selector + ";\n";
}

Sent libraryLookup()
{
    return holds(R"(report[Library."LibraryName" Library."LMName")",
                 R"( number[1..1] match[streq(Library."LibraryName" "LIB1")] )");
}
// The attribute is DriveName when the drive is known and CartridgePCL when the drive holding a
// cartridge is wanted. With the default start the range reads number[1..1].
Sent driveLookup(const std::string& attribute, const std::string& value, int start = 1)
{
    return holds(R"(report[Drive."DriveName" Drive."Manufacturer")", " number[" + std::to_string(start) +
                                                                         "..1] match[streq(Drive.\"" + attribute +
                                                                         "\" \"" + value + "\")] ");
}

// Some calls must read before they can audit. A drive audit names the drive's library, so the
// drive is read to learn LIB7, audited there and read again. A volume's slot is read first because
// the audit needs its name, S5. If that first read finds nothing, the call ends with 10 and sends
// no audit.
TEST_F(StatusElementsE2E, SlotLibraryDriveAndMountStatus)
{
    zuldSlot slot;
    zuldLibrary lib;
    zuldDrive drive;
    zuldMount mount;
    struct Case {
        const char* what;
        std::string script;
        std::function<int(ZULDHandle)> call;
        int status;
        std::vector<Sent> sent;
        std::function<void()> check;
    } cases[] = {
        {"slot",
         answer(kSlotShow, slotRecord("S1", "ABC123")),
         [&](ZULDHandle x) { return zuldGetSlotStatus(x, "LIB1", "S1", &slot, 0); },
         1,
         {exact(kSlotS1)},
         [&] { EXPECT_STREQ(slot.cartridgePCL, "ABC123"); }},
        {"slot after its audit",
         answer(kSlotShow, slotRecord("S1", "ABC123")),
         [&](ZULDHandle x) { return zuldGetSlotStatus(x, "LIB1", "S1", &slot, 1); },
         1,
         {exact(audit(R"(fromslot["S1"]toslot["S1"])")), exact(kSlotS1)},
         nullptr},
        // The slot is read all the same; the audit's failure is the result.
        {"slot after a failed audit",
         refuse("^cpscan", "VRZ1402E") + answer(kSlotShow, slotRecord("S1", "ABC123")),
         [&](ZULDHandle x) { return zuldGetSlotStatus(x, "LIB1", "S1", &slot, 1); },
         14,
         {exact(audit(R"(fromslot["S1"]toslot["S1"])")), exact(kSlotS1)},
         [&] { EXPECT_STREQ(slot.slotName, "S1"); }},
        {"no such slot",
         "",
         [&](ZULDHandle x) { return zuldGetSlotStatus(x, "LIB1", "S1", &slot, 0); },
         10,
         {exact(kSlotS1)},
         nullptr},
        // The slot of a volume is read twice, also without an audit between.
        {"slot of a volume",
         answer(kSlotShow, slotRecord("S5", "ABC123")),
         [&](ZULDHandle x) { return zuldGetSlotStatusVolume(x, "LIB1", "VOL001", &slot, 0); },
         1,
         {exact(kSlotOfVolume), exact(kSlotOfVolume)},
         nullptr},
        {"slot of a volume after its audit",
         answer(kSlotShow, slotRecord("S5", "ABC123")),
         [&](ZULDHandle x) { return zuldGetSlotStatusVolume(x, "LIB1", "VOL001", &slot, 1); },
         1,
         {exact(kSlotOfVolume), exact(audit(R"(fromslot["S5"]toslot["S5"])")), exact(kSlotOfVolume)},
         nullptr},
        {"slot of an unknown volume",
         "",
         [&](ZULDHandle x) { return zuldGetSlotStatusVolume(x, "LIB1", "VOL001", &slot, 1); },
         10,
         {exact(kSlotOfVolume)},
         nullptr},
        {"library",
         answer(kLibraries, libraryRecord("LIB1", "false")),
         [&](ZULDHandle x) { return zuldGetLibraryStatus(x, "LIB1", &lib, 0, nullptr); },
         1,
         {libraryLookup()},
         [&] { EXPECT_STREQ(lib.name, "LIB1"); }},
        {"library after its audit",
         answer(kLibraries, libraryRecord("LIB1", "false")),
         [&](ZULDHandle x) { return zuldGetLibraryStatus(x, "LIB1", &lib, 1, nullptr); },
         1,
         {exact(audit("")), libraryLookup()},
         nullptr},
        {"library after a failed audit",
         refuse("^cpscan", "VRZ1402E") + answer(kLibraries, libraryRecord("LIB1", "false")),
         [&](ZULDHandle x) { return zuldGetLibraryStatus(x, "LIB1", &lib, 1, nullptr); },
         14,
         {exact(audit("")), libraryLookup()},
         nullptr},
        {"no such library",
         "",
         [&](ZULDHandle x) { return zuldGetLibraryStatus(x, "LIB1", &lib, 0, nullptr); },
         10,
         {libraryLookup()},
         nullptr},
        {"drive",
         answer(kDrives, driveRecord("D1", "LIB7", "ABC123")),
         [&](ZULDHandle x) { return zuldGetDriveStatus(x, "D1", &drive, 0); },
         1,
         {driveLookup("DriveName", "D1")},
         [&] { EXPECT_STREQ(drive.pcl, "ABC123"); }},
        {"drive after its audit in its own library",
         answer(kDrives, driveRecord("D1", "LIB7", "ABC123")),
         [&](ZULDHandle x) { return zuldGetDriveStatus(x, "D1", &drive, 1); },
         1,
         {driveLookup("DriveName", "D1"), exact(audit(R"(drive["D1"])", "LIB7")), driveLookup("DriveName", "D1")},
         nullptr},
        {"unknown drive with audit",
         "",
         [&](ZULDHandle x) { return zuldGetDriveStatus(x, "D1", &drive, 1); },
         10,
         {driveLookup("DriveName", "D1")},
         nullptr},
        {"drive of a drive manager",
         answer(kManagers, mounttest::dmRecord("D3", "H1")) + answer(kDrives, driveRecord("D3", "LIB7", "")),
         [&](ZULDHandle x) { return zuldGetDriveStatusHandle(x, "H1", &drive, 0); },
         1,
         {holds(R"(report[DM."DMName")", R"( number[1..1] match[streq(DM."Handle" "H1")] )"),
          driveLookup("DriveName", "D3")},
         [&] { EXPECT_STREQ(drive.name, "D3"); }},
        {"mount",
         answer("MOUNTLOGICALID", quoted({"ML1", "D1", "H1", "VOL001"})) +
             answer(R"(MOUNTPHYSICAL\."SlotName")", R"(text["S7"])") +
             answer(R"(MOUNTPHYSICAL\."LibraryName")", R"(text["LIB1"])"),
         [&](ZULDHandle x) { return zuldGetMountStatus(x, "H1", &mount); },
         1,
         {exact(R"(show task["{tid}"] report[MOUNTLOGICAL."MOUNTLOGICALID" MOUNTLOGICAL."DriveName" )"
                R"(MOUNTLOGICAL."MountLogicalHandle" MOUNTLOGICAL."VolumeName"] number[first] )"
                R"(match[streq(MountLogical."MountLogicalHandle" "H1")];)"
                "\n"),
          exact(R"(show task["{tid}"] report[MOUNTPHYSICAL."SlotName"] number[first] )"
                R"(match[streq(MountPhysical."DriveName" "D1")];)"
                "\n"),
          exact(R"(show task["{tid}"] report[MOUNTPHYSICAL."LibraryName"] number[first] )"
                R"(match[streq(MountPhysical."DriveName" "D1")];)"
                "\n")},
         [&] {
             // The first answer supplies the mount's own fields and the drive D1. Home slot and
             // library come from two further requests that match on that drive, so S7 and LIB1
             // show that all three answers were put together.
             EXPECT_STREQ(mount.mlid, "ML1");
             EXPECT_STREQ(mount.volume, "VOL001");
             EXPECT_STREQ(mount.homeSlot, "S7");
             EXPECT_STREQ(mount.library, "LIB1");
         }},
        {"no such mount",
         "",
         [&](ZULDHandle x) { return zuldGetMountStatus(x, "H1", &mount); },
         10,
         {holds("MOUNTLOGICALID")},
         nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's script goes in front of the general success answer for cpscan that startWith
        // adds, so a row that refuses the audit is the one heard.
        startWith(c.script);
        EXPECT_EQ(c.call(h), c.status);
        expectSent(c.sent);
        // A null check becomes an empty function, and calling that would throw.
        if (c.check)
            c.check();
    }
}

// The strings end up inside double quotes in a statement, so a quote, semicolon or backslash is
// refused with 2, just like a missing argument.
TEST_F(StatusElementsE2E, ElementStatusRefusesMissingOrUnquotableArguments)
{
    startWith();
    zuldSlot slot;
    zuldLibrary lib;
    zuldDrive drive;
    zuldMount mount;
    EXPECT_EQ(zuldGetSlotStatus(h, nullptr, "S1", &slot, 1), 2);
    EXPECT_EQ(zuldGetSlotStatus(h, "LIB1", nullptr, &slot, 1), 2);
    EXPECT_EQ(zuldGetSlotStatus(h, "LIB1", "S1", nullptr, 1), 2);
    EXPECT_EQ(zuldGetSlotStatus(h, "LIB1", "S\"1", &slot, 1), 2);
    EXPECT_EQ(zuldGetSlotStatusVolume(h, "LIB1", nullptr, &slot, 0), 2);
    EXPECT_EQ(zuldGetSlotStatusVolume(h, "LIB;1", "VOL001", &slot, 0), 2);
    EXPECT_EQ(zuldGetLibraryStatus(h, nullptr, &lib, 0, nullptr), 2);
    EXPECT_EQ(zuldGetLibraryStatus(h, "LIB1", nullptr, 0, nullptr), 2);
    EXPECT_EQ(zuldGetLibraryStatus(h, "LIB\\1", &lib, 1, nullptr), 2);
    EXPECT_EQ(zuldGetDriveStatus(h, nullptr, &drive, 0), 2);
    EXPECT_EQ(zuldGetDriveStatus(h, "D1", nullptr, 0), 2);
    EXPECT_EQ(zuldGetDriveStatus(h, "D\"1", &drive, 1), 2);
    EXPECT_EQ(zuldGetDriveStatusHandle(h, nullptr, &drive, 0), 2);
    EXPECT_EQ(zuldGetMountStatus(h, nullptr, &mount), 2);
    EXPECT_EQ(zuldGetMountStatus(h, "H1", nullptr), 2);
    EXPECT_EQ(zuldGetMountStatus(h, "H;1", &mount), 2);
    // Without a handle the result is 0 and not 2, even though the other arguments are fine.
    EXPECT_EQ(zuldGetSlotStatus(nullptr, "LIB1", "S1", &slot, 0), 0);
    EXPECT_EQ(zuldGetMountStatus(nullptr, "H1", &mount), 0);
    // The refusals above have to come before anything is sent, even where an audit was asked for.
    EXPECT_EQ(requests(), "");
}

// Builds a page of 24 bytes with two big-endian numbers, the remaining capacity at offset 8 and
// the maximum at 16; the rest stays zero. For 300, which is 0x12C, bytes 8 to 11 become 00 00 01
// 2C.
std::string tcedPage(unsigned remaining, unsigned maximum)
{
    unsigned char page[24] = {};
    for (int i = 0; i < 4; ++i) {
        page[8 + i] = static_cast<unsigned char>(remaining >> (24 - 8 * i));
        page[16 + i] = static_cast<unsigned char>(maximum >> (24 - 8 * i));
    }
    return "text[\"" + base64(page, sizeof page) + "\"]";
}

// Asks for up to two cartridges, since a second one is enough to tell an ambiguous pattern from a
// unique one. The pattern is passed with the anchor already in front.
Sent positionLookup(const std::string& pattern)
{
    return holds(R"(report[Cartridge."CartridgePCL" Cartridge."CartridgeTypeName")",
                 " number[1..2] match[regex(\"" + pattern + R"(" Cartridge."CartridgePCL")] )");
}
const char* const kSlotOfPCL =
    R"(show task["{tid}"] report[Slot."SlotName"] match[streq(Cartridge."CartridgePCL" "ABC123")];)"
    "\n";

// A position takes up to three steps: the pattern is resolved to one cartridge, its slot is asked
// for, and only without a slot its drive. Two matches end the call with 26 after the first step, a
// slot name that is too long ends it with 9 after the second, and 31 means that neither slot nor
// drive was found.
TEST_F(StatusElementsE2E, WhereACartridgeIsAndItsCapacityPage)
{
    const std::string one = cartridgeRecord("ABC123", "LIB1");
    // There is no answer for drives here, as a cartridge found in a slot must not lead to a drive
    // request. In inDrive the slot request finds nothing, which sends the call on to the drives.
    const std::string inSlot = answer(kCartridges, one) + answer(R"(report\[Slot\."SlotName"\])", R"(text["S1"])");
    const std::string inDrive = answer(kCartridges, one) + answer(kDrives, driveRecord("D1", "LIB1", "ABC123"));
    struct Case {
        const char* what;
        std::string script;
        int status;
        const char* slot;
        const char* drive;
        std::vector<Sent> sent;
    } cases[] = {
        {"in a slot", inSlot, 1, "S1", "", {positionLookup("^ABC"), exact(kSlotOfPCL)}},
        {"in a drive",
         inDrive,
         1,
         "",
         "D1",
         {positionLookup("^ABC"), exact(kSlotOfPCL), driveLookup("CartridgePCL", "ABC123", 1)}},
        {"in neither",
         answer(kCartridges, one),
         31,
         "",
         "",
         {positionLookup("^ABC"), exact(kSlotOfPCL), driveLookup("CartridgePCL", "ABC123", 1)}},
        {"two cartridges",
         answer(kCartridges, one + " " + cartridgeRecord("ABC124", "LIB1")),
         26,
         "",
         "",
         {positionLookup("^ABC")}},
        {"a slot name past the reading buffer",
         answer(kCartridges, one) + answer(R"(report\[Slot\."SlotName"\])", "text[\"" + std::string(600, 'S') + "\"]"),
         9,
         "",
         "",
         {positionLookup("^ABC"), exact(kSlotOfPCL)}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(c.script);
        // Filled with x so that an expected empty slot or drive name proves the call cleared the
        // buffer itself, also when it ends with 26, 9 or 31.
        char pcl[17] = "x", lib[193] = "x", slot[193] = "x", drive[193] = "x";
        EXPECT_EQ(zuldGetPCLRegexPos(h, "ABC", pcl, lib, slot, drive, nullptr), c.status);
        EXPECT_STREQ(slot, c.slot);
        EXPECT_STREQ(drive, c.drive);
        if (c.status == 1) {
            EXPECT_STREQ(pcl, "ABC123");
            EXPECT_STREQ(lib, "LIB1");
        }
        expectSent(c.sent);
    }

    // The anchor is put in front even of a pattern that has one.
    startWith(inSlot);
    char pcl[17], lib[193], slot[193], drive[193];
    EXPECT_EQ(zuldGetPCLRegexPos(h, "^ABC", pcl, lib, slot, drive, nullptr), 1);
    expectSent({positionLookup("^^ABC"), exact(kSlotOfPCL)});

    // The slot name is part of the page's name. For a cartridge in a drive it is empty and the
    // name ends in an underscore; the request names the cartridge's library either way.
    struct Page {
        const char* what;
        std::string script;
        std::vector<Sent> sent;
    } pages[] = {
        {"of a cartridge in a slot",
         inSlot,
         {positionLookup("^ABC"), exact(kSlotOfPCL),
          exact(R"(cpshow task["{tid}"] cptype[LM] cpreport["PT_tced_pcl_ABC123_slot_S1"] )"
                R"(match [streq(Library."LibraryName" "LIB1")];)"
                "\n")}},
        {"of a cartridge in a drive",
         inDrive,
         {positionLookup("^ABC"), exact(kSlotOfPCL), driveLookup("CartridgePCL", "ABC123", 1),
          exact(R"(cpshow task["{tid}"] cptype[LM] cpreport["PT_tced_pcl_ABC123_slot_"] )"
                R"(match [streq(Library."LibraryName" "LIB1")];)"
                "\n")}},
    };
    for (Page& p : pages) {
        SCOPED_TRACE(p.what);
        startWith(p.script + answer("^cpshow", tcedPage(300, 1000)));
        pt_tced_page tced{};
        EXPECT_EQ(zuldGetCartridgeTCED(h, "ABC", &tced, nullptr), 1);
        EXPECT_EQ(tced.remaining_capacity, 300u);
        EXPECT_EQ(tced.maximum_capacity, 1000u);
        // The page carries only the two capacities, so 700 has to be worked out as 1000 - 300.
        EXPECT_EQ(tced.datasize, 700u);
        expectSent(p.sent);
    }

    // The position is found as usual and only the page request fails. The message id gives the
    // status 14, and the number in errno(7) ends up in the system error's rc.
    startWith(inSlot + refuse("^cpshow", "VRZ1402E errno(7)"));
    zuldFailure f;
    // Cleared first, so that the kind and rc checked below can come only from the call.
    std::memset(&f, 0, sizeof f);
    pt_tced_page tced{};
    EXPECT_EQ(zuldGetCartridgeTCED(h, "ABC", &tced, &f), 14);
    EXPECT_EQ(f.fi, ZULD_FI_SYSTEM);
    EXPECT_EQ(f.u.syserror.rc, 7);
    EXPECT_EQ(zuldGetCartridgeTCED(h, "ABC", nullptr, &f), 2);
}

} // namespace
} // namespace statustest
