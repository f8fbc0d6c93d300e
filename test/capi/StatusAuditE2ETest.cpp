// Audits against the media-manager server stand-in: the request of every
// selector, the lookups and audits of the cartridge audits with where they
// place the cartridge, and the looks of the cartridge status with its delta
// and full audits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "StatusE2EFixture.h"
#include "zuldcapi.h"

namespace statustest {
namespace {

// The tests script what the server answers, make one client call and compare its return code, its
// outputs and the ordered list of requests it sent. Most are tables of cases, and startWith sets
// up each case anew, so its requests are judged on their own. The helper functions build the
// expected requests, while the regex constants choose which request a scripted answer or refusal
// applies to. Checking the requests as well as the result shows which lookups and audits a call
// makes, and where it stops.
class StatusAuditE2E : public StatusE2E {};

// The selector lands just before the semicolon: "drive" ends the text in `] drive;`, and an empty
// one leaves `] ;`, the scan of the library itself. LIB1 is fixed here, so a scan of another
// library has to be written out, as scanInLib2 is.
std::string audit(const std::string& selector)
{
    return R"(cpscan task["{tid}"] match[streq(Library."LibraryName" "LIB1")] )" + selector + ";\n";
}

TEST_F(StatusAuditE2E, SelectorTexts)
{
    // Selectors 10 and -1 send the same text as 2, while 0 is refused. Selector 2 drops the name
    // it is given, but 4 and 8 return 2 without one. Selector 6 closes the range at the same slot,
    // and 7 leaves it open with "0".
    struct Case {
        const char* what;
        // Takes the handle as a parameter, so each case uses the h that is current after its own
        // startWith.
        std::function<int(ZULDHandle)> call;
        int status;
        // Empty where the call returns 2: such arguments are refused before any request goes out.
        std::vector<Sent> sent;
    } cases[] = {
        {"all", [](ZULDHandle h) { return zuldAudit(h, "LIB1", 1, nullptr, nullptr); }, 1, {exact(audit("all"))}},
        {"library", [](ZULDHandle h) { return zuldAudit(h, "LIB1", 2, "ignored", nullptr); }, 1, {exact(audit(""))}},
        {"drives", [](ZULDHandle h) { return zuldAudit(h, "LIB1", 3, nullptr, nullptr); }, 1, {exact(audit("drive"))}},
        {"drive",
         [](ZULDHandle h) { return zuldAudit(h, "LIB1", 4, "D1", nullptr); },
         1,
         {exact(audit(R"(drive["D1"])"))}},
        {"slot group",
         [](ZULDHandle h) { return zuldAudit(h, "LIB1", 5, "SG1", nullptr); },
         1,
         {exact(audit(R"(slotgroup["SG1"])"))}},
        {"slot",
         [](ZULDHandle h) { return zuldAudit(h, "LIB1", 6, "S1", nullptr); },
         1,
         {exact(audit(R"(fromslot["S1"]toslot["S1"])"))}},
        {"from slot",
         [](ZULDHandle h) { return zuldAudit(h, "LIB1", 7, "S1", nullptr); },
         1,
         {exact(audit(R"(fromslot["S1"]toslot["0"])"))}},
        {"cartridge",
         [](ZULDHandle h) { return zuldAudit(h, "LIB1", 8, "ABC123", nullptr); },
         1,
         {exact(audit(R"(cartridge["ABC123"])"))}},
        {"delta", [](ZULDHandle h) { return zuldAudit(h, "LIB1", 9, nullptr, nullptr); }, 1, {exact(audit("delta"))}},
        {"10 as the library",
         [](ZULDHandle h) { return zuldAudit(h, "LIB1", 10, nullptr, nullptr); },
         1,
         {exact(audit(""))}},
        {"-1 as the library",
         [](ZULDHandle h) { return zuldAudit(h, "LIB1", -1, nullptr, nullptr); },
         1,
         {exact(audit(""))}},
        {"what 0", [](ZULDHandle h) { return zuldAudit(h, "LIB1", 0, nullptr, nullptr); }, 2, {}},
        {"drive without name", [](ZULDHandle h) { return zuldAudit(h, "LIB1", 4, nullptr, nullptr); }, 2, {}},
        {"cartridge without PCL", [](ZULDHandle h) { return zuldAudit(h, "LIB1", 8, nullptr, nullptr); }, 2, {}},
        {"no library", [](ZULDHandle h) { return zuldAudit(h, nullptr, 1, nullptr, nullptr); }, 2, {}},
        {"unquotable library", [](ZULDHandle h) { return zuldAudit(h, "LIB\"1", 1, nullptr, nullptr); }, 2, {}},
        {"unquotable slot", [](ZULDHandle h) { return zuldAudit(h, "LIB1", 6, "S;1", nullptr); }, 2, {}},
        {"health check",
         [](ZULDHandle h) { return zuldHealthCheck(h, "LIB1"); },
         87,
         {exact(R"(cpscan task["*Log*{tid}"] match[streq(Library."LibraryName" "LIB1")] ;)"
                "\n")}},
        {"health check without library", [](ZULDHandle h) { return zuldHealthCheck(h, nullptr); }, 2, {}},
        {"slot audit and read",
         [](ZULDHandle h) {
             // Only a place for the result. The audit uses the open range of selector 7, then the
             // slot is read by library and name. No slot record is scripted, so the read finds
             // nothing and the call returns 10, although the audit itself went through.
             zuldSlot slot;
             return zuldAuditSlot(h, "LIB1", "S1", &slot, nullptr);
         },
         10,
         {exact(audit(R"(fromslot["S1"]toslot["0"])")),
          exact(R"(show task["{tid}"] report[Slot] number[first] match[and(streq(Slot."LibraryName" )"
                R"("LIB1") streq(Slot."SlotName" "S1"))];)"
                "\n")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith();
        EXPECT_EQ(c.call(h), c.status);
        expectSent(c.sent);
    }
    // A null handle gives 0, unlike the 2 for bad arguments. These calls stand outside the table
    // because its loop passes h.
    EXPECT_EQ(zuldAudit(nullptr, "LIB1", 1, nullptr, nullptr), 0);
    EXPECT_EQ(zuldHealthCheck(nullptr, "LIB1"), 0);
}

TEST_F(StatusAuditE2E, AFailedAuditFillsTheFailureRecord)
{
    startWith(refuse("^cpscan", "VRZ1402E errno(5)"));
    zuldFailure f;
    // Cleared first, so that the values checked below can only come from the call.
    std::memset(&f, 0, sizeof f);
    EXPECT_EQ(zuldAudit(h, "LIB1", 1, nullptr, &f), 14);
    EXPECT_EQ(f.fi, ZULD_FI_SYSTEM);
    // The 5 is taken out of the refusal text, from "errno(5)".
    EXPECT_EQ(f.u.syserror.rc, 5);
    // The refusal still applies to this second scan. A health check gives 87 only when its scan is
    // accepted, as in the table above; refused, it returns 14 like any other audit.
    EXPECT_EQ(zuldHealthCheck(h, "LIB1"), 14);
}

const char* const kCartridges = R"(^show .*report\[Cartridge\."CartridgePCL" Cartridge\."CartridgeTypeName")";
// This pattern and kSlotByName both match a request that reports whole slots and differ only in
// the attribute compared. A script can therefore answer the lookup before an audit and the reading
// after it differently, for example S1 with ABC123 first and S1 empty afterwards. The two drive
// patterns are split in the same way.
const char* const kSlotOfCartridge = R"(report\[Slot\] .*streq\(Slot\."CartridgePCL")";
const char* const kSlotByName = R"(report\[Slot\] .*streq\(Slot\."SlotName")";
const char* const kDriveOfCartridge = R"(report\[Drive\..*streq\(Drive\."CartridgePCL")";
const char* const kDriveByName = R"(report\[Drive\..*streq\(Drive\."DriveName")";

// The pattern is expected exactly as passed, because the closing quote follows it directly: "^ABC"
// does not match a request for "^ABC.*". A room of 2 is enough to tell a single cartridge from an
// ambiguous prefix without fetching all matches.
Sent cartridgeLookup(const std::string& pattern, int room = 2)
{
    return holds(R"(report[Cartridge."CartridgePCL" Cartridge."CartridgeTypeName")",
                 " number[1.." + std::to_string(room) + "] match[regex(\"" + pattern +
                     R"(" Cartridge."CartridgePCL")] order[strlohi(Cartridge."CartridgePCL")];)");
}
// With CartridgePCL this is the search for where the cartridge lies; with SlotName it is the
// second reading of that slot after its audit.
Sent slotLookup(const std::string& attribute, const std::string& value)
{
    return holds("report[Slot] number[1..1]", "match[streq(Slot.\"" + attribute + "\" \"" + value + "\")]");
}
// Serves both drive lookups in the same way: by CartridgePCL to find the drive, by DriveName to
// read it again after the audit.
Sent driveLookup(const std::string& attribute, const std::string& value)
{
    return holds(R"(report[Drive."DriveName")",
                 "number[1..1] match[streq(Drive.\"" + attribute + "\" \"" + value + "\")]");
}

// The audit of the cartridges `pattern` names, in `library` when one is named.
std::function<int(ZULDHandle, int*)> auditOf(const char* pattern, const char* library)
{
    // Captures by value, since the returned function runs long after auditOf has returned and its
    // parameters are gone.
    return [=](ZULDHandle x, int* where) {
        // The three records are required by the calls but dropped here; the cases judge only the
        // status, where and the requests.
        zuldCartridge cart;
        zuldSlot slot;
        zuldDrive drive;
        return library == nullptr
                   ? zuldAuditCartridge(x, pattern, &cart, &slot, &drive, where, nullptr)
                   : zuldAuditCartridgeLibrary(x, pattern, library, &cart, &slot, &drive, where, nullptr);
    };
}

TEST_F(StatusAuditE2E, CartridgeAudits)
{
    const std::string one = cartridgeRecord("ABC123", "LIB1");
    // The scan of the cartridge found in the library the call names.
    const Sent scanInLib2 = exact(R"(cpscan task["{tid}"] match[streq(Library."LibraryName" "LIB2")] )"
                                  R"(cartridge["ABC123"];)"
                                  "\n");
    // Without a library, the call looks the cartridge up, searches the slots and then the drives,
    // audits the place it found and reads that place again. With a library, the scan comes
    // straight after the cartridge lookup and goes to the library named, LIB2, even though the
    // record says LIB1; the slot and drive lookups follow and nothing is read twice.
    struct Case {
        const char* what;
        // Holds only the answers a case needs. In "in neither" just the cartridge lookup is
        // scripted, and the slot and drive lookups then count as finding nothing.
        std::string script;
        std::function<int(ZULDHandle, int*)> call; // none: auditOf("ABC", nullptr)
        // A cartridge that has moved or is nowhere still gives 1. Two matches give 26, none 10, a
        // refused lookup 14, a connection closed without an answer 3, and a PCL that cannot be
        // quoted 2.
        int status;
        // Expected on failures too. It is ZULD_WHERE_NONE when the call ends at the cartridge
        // lookup, but ZULD_WHERE_MOVED when the drive lookup fails after the scan of a given
        // library. If S1 held ABC123 before its audit and is empty afterwards, the result is
        // ZULD_WHERE_MOVED as well.
        int where;
        std::vector<Sent> sent;
    } cases[] = {
        {"in a slot that still holds it",
         answer(kCartridges, one) + answer(kSlotOfCartridge, slotRecord("S1", "ABC123")) +
             answer(kSlotByName, slotRecord("S1", "ABC123")),
         nullptr,
         1,
         ZULD_WHERE_SLOT,
         {cartridgeLookup("^ABC.*"), slotLookup("CartridgePCL", "ABC123"),
          exact(audit(R"(fromslot["S1"]toslot["S1"])")), slotLookup("SlotName", "S1")}},
        {"in a slot that no longer holds it",
         answer(kCartridges, one) + answer(kSlotOfCartridge, slotRecord("S1", "ABC123")) +
             answer(kSlotByName, slotRecord("S1", "")),
         nullptr,
         1,
         ZULD_WHERE_MOVED,
         {cartridgeLookup("^ABC.*"), slotLookup("CartridgePCL", "ABC123"),
          exact(audit(R"(fromslot["S1"]toslot["S1"])")), slotLookup("SlotName", "S1")}},
        {"in a drive",
         answer(kCartridges, one) + answer(kDriveOfCartridge, driveRecord("D1", "LIB1", "ABC123")) +
             answer(kDriveByName, driveRecord("D1", "LIB1", "ABC123")),
         nullptr,
         1,
         ZULD_WHERE_DRIVE,
         {cartridgeLookup("^ABC.*"), slotLookup("CartridgePCL", "ABC123"), driveLookup("CartridgePCL", "ABC123"),
          exact(audit(R"(drive["D1"])")), driveLookup("DriveName", "D1")}},
        {"in neither",
         answer(kCartridges, one),
         nullptr,
         1,
         ZULD_WHERE_NONE,
         {cartridgeLookup("^ABC.*"), slotLookup("CartridgePCL", "ABC123"), driveLookup("CartridgePCL", "ABC123")}},
        {"in no library",
         answer(kCartridges, cartridgeRecord("ABC123", "")),
         nullptr,
         1,
         ZULD_WHERE_NONE,
         {cartridgeLookup("^ABC.*")}},
        {"a prefix of two cartridges",
         answer(kCartridges, one + " " + cartridgeRecord("ABC124", "LIB1")),
         nullptr,
         26,
         ZULD_WHERE_NONE,
         {cartridgeLookup("^ABC.*")}},
        {"no cartridge", "", nullptr, 10, ZULD_WHERE_NONE, {cartridgeLookup("^ABC.*")}},
        // The lookup's own failure, not the ambiguity of a count it never set.
        {"a failed lookup", refuse(kCartridges, "VRZ1402E"), nullptr, 14, ZULD_WHERE_NONE, {cartridgeLookup("^ABC.*")}},
        {"a lookup without answer",
         "on ^show\n  accept\n  close\nend\n",
         nullptr,
         3,
         ZULD_WHERE_NONE,
         {cartridgeLookup("^ABC.*")}},
        {"a pattern already anchored",
         answer(kCartridges, cartridgeRecord("ABC123", "")),
         auditOf("^AB", nullptr),
         1,
         ZULD_WHERE_NONE,
         {cartridgeLookup("^AB.*")}},
        {"in the given library's slot",
         answer(kCartridges, one) + answer(kSlotOfCartridge, slotRecord("S1", "ABC123")),
         auditOf("ABC", "LIB2"),
         1,
         ZULD_WHERE_SLOT,
         {cartridgeLookup("^ABC.*"), scanInLib2, slotLookup("CartridgePCL", "ABC123")}},
        {"in the given library's drive",
         answer(kCartridges, one) + answer(kDriveOfCartridge, driveRecord("D1", "LIB2", "ABC123")),
         auditOf("ABC", "LIB2"),
         1,
         ZULD_WHERE_DRIVE,
         {cartridgeLookup("^ABC.*"), scanInLib2, slotLookup("CartridgePCL", "ABC123"),
          driveLookup("CartridgePCL", "ABC123")}},
        {"in the given library, failed drive lookup",
         answer(kCartridges, one) + refuse(kDriveOfCartridge, "VRZ1402E"),
         auditOf("ABC", "LIB2"),
         14,
         ZULD_WHERE_MOVED,
         {cartridgeLookup("^ABC.*"), scanInLib2, slotLookup("CartridgePCL", "ABC123"),
          driveLookup("CartridgePCL", "ABC123")}},
        {"in the given library, failed lookup",
         refuse(kCartridges, "VRZ1402E"),
         auditOf("ABC", "LIB2"),
         14,
         ZULD_WHERE_NONE,
         {cartridgeLookup("^ABC.*")}},
        {"a PCL from the server that cannot be quoted",
         answer(kCartridges, cartridgeRecord("AB\\\"C", "LIB1")),
         nullptr,
         2,
         ZULD_WHERE_NONE,
         {cartridgeLookup("^ABC.*")}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(c.script);
        int where = -1;
        // Calling an empty std::function would throw, so cases without a call of their own get the
        // plain audit of "ABC" here.
        EXPECT_EQ((c.call ? c.call : auditOf("ABC", nullptr))(h, &where), c.status);
        EXPECT_EQ(where, c.where);
        expectSent(c.sent);
    }
}

TEST_F(StatusAuditE2E, CartridgeAuditsRefuseMissingArguments)
{
    // One start serves all the calls below, so the single check at the end covers every one of
    // them.
    startWith();
    zuldCartridge cart;
    zuldSlot slot;
    zuldDrive drive;
    int where = 0;
    EXPECT_EQ(zuldAuditCartridge(h, nullptr, &cart, &slot, &drive, &where, nullptr), 2);
    // A backslash in the pattern is refused with 2, just like a missing pattern.
    EXPECT_EQ(zuldAuditCartridge(h, "A\\B", &cart, &slot, &drive, &where, nullptr), 2);
    // A missing output pointer gives 13, which sets it apart from the 2 for a bad input.
    EXPECT_EQ(zuldAuditCartridge(h, "ABC", &cart, &slot, &drive, nullptr, nullptr), 13);
    EXPECT_EQ(zuldAuditCartridge(h, "ABC", nullptr, &slot, &drive, &where, nullptr), 13);
    EXPECT_EQ(zuldAuditCartridge(h, "ABC", &cart, nullptr, &drive, &where, nullptr), 13);
    EXPECT_EQ(zuldAuditCartridge(h, "ABC", &cart, &slot, nullptr, &where, nullptr), 13);
    // The library is an input, so leaving it out gives 2 even though all outputs are there.
    EXPECT_EQ(zuldAuditCartridgeLibrary(h, "ABC", nullptr, &cart, &slot, &drive, &where, nullptr), 2);
    EXPECT_EQ(zuldAuditCartridgeLibrary(h, nullptr, "L", &cart, &slot, &drive, &where, nullptr), 2);
    EXPECT_EQ(zuldAuditCartridgeLibrary(h, "ABC", "L", &cart, &slot, &drive, nullptr, nullptr), 13);
    // The slot audit differs from the cartridge audits here: its missing output record gives 2,
    // not 13.
    EXPECT_EQ(zuldAuditSlot(h, "LIB1", "S1", nullptr, nullptr), 2);
    EXPECT_EQ(zuldAuditCartridge(nullptr, "ABC", &cart, &slot, &drive, &where, nullptr), 0);
    EXPECT_EQ(requests(), "");
}

// Matches a request for the slot's name alone, not the whole-slot reports that kSlotOfCartridge
// and kSlotByName stand for.
const char* const kSlotName = R"(report\[Slot\."SlotName"\])";

// The status call's lookup has no ".*" after the prefix, unlike that of the audits. It asks for 2
// at first, to notice an ambiguous prefix, and for 1 when it repeats the lookup after an audit.
Sent statusLookup(int room)
{
    return cartridgeLookup("^ABC", room);
}
// Reports a slot or drive attribute but selects by the cartridge's PCL, so one pattern serves all
// these queries. Here the prefix does carry the ".*".
Sent show(const std::string& report)
{
    return exact(R"(show task["{tid}"] report[)" + report + R"(] match[regex("^ABC.*" Cartridge."CartridgePCL")];)" +
                 "\n");
}

TEST_F(StatusAuditE2E, CartridgeStatus)
{
    const std::string one = cartridgeRecord("ABC123", "LIB1");
    // How the slot name query ends decides the path. A name leads to the audit of that slot and
    // then to SlotAccessible. No name, as in the drive case where nothing is scripted for it,
    // leads to the audit of the drives and DriveLibraryOccupied. A refusal with VRZ1401E leads to
    // the delta audit and, if the slot is still not found, to the full one.
    struct Case {
        const char* what;
        // A refusal given true as its last argument is used up by one request. Two of them
        // followed by an answer therefore refuse the first two slot name queries and let the
        // third, after the full audit, return S2.
        std::string script;
        // A delta audit refused with VRZ1401E is tolerated: the call skips the repeated lookup and
        // goes on to the full audit. Refused with VRZ1402E, it ends the call with 14.
        int status;
        int inLibrary;
        // Taken from SlotAccessible or, for a drive, from DriveLibraryOccupied; "TRUE" counts the
        // same as "true".
        int accessible;
        std::vector<Sent> sent;
    } cases[] = {
        {"in a reachable slot",
         answer(kCartridges, one) + answer(kSlotName, R"(text["S1"])") + answer("SlotAccessible", R"(text["true"])"),
         1,
         1,
         1,
         {statusLookup(2), show(R"(Slot."SlotName")"), exact(audit(R"(fromslot["S1"]toslot["S1"])")),
          show(R"(Slot."SlotAccessible")")}},
        {"in a slot out of reach",
         answer(kCartridges, one) + answer(kSlotName, R"(text["S1"])") + answer("SlotAccessible", R"(text["false"])"),
         1,
         1,
         0,
         {statusLookup(2), show(R"(Slot."SlotName")"), exact(audit(R"(fromslot["S1"]toslot["S1"])")),
          show(R"(Slot."SlotAccessible")")}},
        {"in a drive, reachable",
         answer(kCartridges, one) + answer("DriveLibraryOccupied", R"(text["TRUE"])"),
         1,
         1,
         1,
         {statusLookup(2), show(R"(Slot."SlotName")"), exact(audit("drive")), show(R"(Drive."DriveLibraryOccupied")")}},
        {"in no library", answer(kCartridges, cartridgeRecord("ABC123", "")), 1, 0, 0, {statusLookup(2)}},
        {"two cartridges",
         answer(kCartridges, one + " " + cartridgeRecord("ABC124", "LIB1")),
         26,
         0,
         0,
         {statusLookup(2)}},
        // No slot query finds it: a delta audit, a full one, then 10.
        {"found by no slot query",
         answer(kCartridges, one) + refuse(kSlotName, "VRZ1401E"),
         10,
         0,
         0,
         {statusLookup(2), show(R"(Slot."SlotName")"), exact(audit("delta")), statusLookup(1),
          show(R"(Slot."SlotName")"), exact(audit("all")), statusLookup(1), show(R"(Slot."SlotName")")}},
        // After the full audit the slot is read without a further audit.
        {"found after the full audit",
         answer(kCartridges, one) + refuse(kSlotName, "VRZ1401E", true) + refuse(kSlotName, "VRZ1401E", true) +
             answer(kSlotName, R"(text["S2"])") + answer("SlotAccessible", R"(text["true"])"),
         1,
         1,
         1,
         {statusLookup(2), show(R"(Slot."SlotName")"), exact(audit("delta")), statusLookup(1),
          show(R"(Slot."SlotName")"), exact(audit("all")), statusLookup(1), show(R"(Slot."SlotName")"),
          show(R"(Slot."SlotAccessible")")}},
        {"a delta audit that finds nothing",
         answer(kCartridges, one) + refuse(kSlotName, "VRZ1401E") + refuse("delta", "VRZ1401E"),
         10,
         0,
         0,
         {statusLookup(2), show(R"(Slot."SlotName")"), exact(audit("delta")), exact(audit("all")), statusLookup(1),
          show(R"(Slot."SlotName")")}},
        {"a failed delta audit",
         answer(kCartridges, one) + refuse(kSlotName, "VRZ1401E") + refuse("delta", "VRZ1402E"),
         14,
         0,
         0,
         {statusLookup(2), show(R"(Slot."SlotName")"), exact(audit("delta"))}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(c.script);
        // Both outputs start at -1 because the cases that end in 26, 10 or 14 expect 0, so the
        // call has to write them even when it fails.
        int inLibrary = -1;
        int accessible = -1;
        EXPECT_EQ(zuldGetCartridgeStatus(h, "ABC", &inLibrary, &accessible, nullptr), c.status);
        EXPECT_EQ(inLibrary, c.inLibrary);
        EXPECT_EQ(accessible, c.accessible);
        expectSent(c.sent);
    }
}

} // namespace
} // namespace statustest
