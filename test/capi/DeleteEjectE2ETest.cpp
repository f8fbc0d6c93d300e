// Scratching, deleting, ejecting and taking ejects back against the
// media-manager server stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "MountE2EFixture.h"
#include "zuldcapi.h"

namespace mounttest {
namespace {

// Drives the deletion, scratch, eject and cancelled-eject calls of the C API against scripted
// server answers and compares the return code and the requests sent with expected lists. The
// constants and helpers up to the first test build two kinds of text: patterns that pick which
// request a scripted answer belongs to, and fragments or whole requests expected in the traffic.
// Two table tests feed these to expectCall, one for calls that succeed and one for calls that end
// early or report an error. The last two tests start the server themselves, to look at failure
// details and at arguments refused before anything is sent.
const char* const kCartridgeGetter = "Cartridge\\.\"CartridgeTypeName\"";
// Used as a regular expression by the script, so the dot is escaped. The doubled backslash is C++
// spelling for a single one.
const char* const kVolumeGetter = "Volume\\.\"VolumeTimeCreated\"";
// The square brackets are escaped as well, since unescaped they would form a character class
// instead of matching the literal report clause.
const char* const kGroupQuery = "report\\[SlotGroup\\.\"SlotGroupName\"\\]";

// Inserts the pattern as it stands, so the caller supplies the anchor. cartridgeLookup("^ABC")
// gives regex("^ABC" Cartridge."CartridgePCL"), which is what a call given the plain prefix ABC is
// expected to send.
std::string cartridgeLookup(const std::string& pattern)
{
    return " match[regex(\"" + pattern + "\" Cartridge.\"CartridgePCL\")]";
}
const char* const kVolume001 = " match[streq(Volume.\"VolumeName\" \"VOL001\")]";
// Joins volume to cartridge through CartridgeId, because the cartridge is named by its PCL while
// the volume record refers to it by id.
const char* const kVolumeOnAbc123 = " match[and(streq(Volume.\"CartridgeId\" Cartridge.\"CartridgeId\") "
                                    "streq(Cartridge.\"CartridgePCL\" \"ABC123\"))]";

// The three deletes that remove one cartridge, in the order they must go out: slot, partition,
// then the cartridge itself. They match with streq on the full PCL, so even a call made with the
// prefix ABC must delete exactly the cartridge its lookup resolved to.
std::vector<Sent> deletesOfAbc123()
{
    std::vector<Sent> sent;
    for (const char* type : {"Slot", "Partition", "Cartridge"}) {
        sent.push_back(exact(std::string("delete task[\"{tid}\"] type[") + type +
                             "] match[streq(Cartridge.\"CartridgePCL\" \"ABC123\")];\n"));
    }
    return sent;
}

// Lets a table entry join a braced list of requests with the vector from deletesOfAbc123, which a
// braced list cannot splice in. The first argument is taken by value, so appending to it leaves
// the caller's vector alone.
std::vector<Sent> concat(std::vector<Sent> a, const std::vector<Sent>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Checks two fragments instead of the whole request, so the rest of the deallocation text is left
// open.
const Sent kDeallocate001 = holds("deallocate task", " volname[\"VOL001\"]");

TEST_F(MountE2E, DeleteScratchAndEjectRequestTexts)
{
    // One script serves the whole table: a single cartridge ABC123 in LIB1, a single volume VOL001
    // on it, OUT1 as the answer to slot group queries, and a count of 1 for the queries that
    // precede an erase. With that count the scratch calls go on to their erase.
    const std::string catalogue = answer(kCartridgeGetter, cartridgeRecord("ABC123", "LIB1")) +
                                  answer(kVolumeGetter, volumeRecord("VOL001", "ABC123")) +
                                  answer(kGroupQuery, "text[\"OUT1\"]") + answer("reportmode", "text[\"1\"]");
    // Expected wherever the full name is looked up, whether the caller passed it or an earlier
    // answer supplied it. Ejecting "ABC" first looks up ^ABC, then ^ABC123 after the slot group
    // query.
    const Sent cartAbc123 = holds(cartridgeLookup("^ABC123"));
    // The last argument of the delete and scratch calls changes the sequence. Deleting VOL001 with
    // 0 sends just the deallocation; with 1 the volume is read first, its record yields ABC123,
    // and the cartridge lookup and three deletes follow the deallocation. Scratching with 1
    // changes the erase type to ejectvolume or ejectcartridge and then adds the deletion steps. A
    // pattern that already starts with ^ gets no second anchor. Cancelling an eject is also a
    // move, but its target group is sought with direction none and type ordinary.
    const CallCase cases[] = {
        {"volume deletion", [](ZULDHandle h) { return zuldDeleteVolume(h, "VOL001", 0); }, {kDeallocate001}},
        {"volume deletion with its cartridge", [](ZULDHandle h) { return zuldDeleteVolume(h, "VOL001", 1); },
         concat({holds(kVolume001), kDeallocate001, cartAbc123}, deletesOfAbc123())},
        {"cartridge deletion by prefix, deallocating its volume",
         [](ZULDHandle h) { return zuldDeleteCartridge(h, "ABC", 1); },
         concat({holds(cartridgeLookup("^ABC")), holds(kVolumeOnAbc123), kDeallocate001}, deletesOfAbc123())},
        {"cartridge deletion of an anchored pattern", [](ZULDHandle h) { return zuldDeleteCartridge(h, "^AB", 0); },
         concat({holds(cartridgeLookup("^AB"))}, deletesOfAbc123())},
        {"volume scratch",
         [](ZULDHandle h) { return zuldScratchVolume(h, "VOL001", 0); },
         {holds(" report[Volume.\"VolumeName\"]", kVolume001),
          exact("erase task[\"{tid}\"] type[volume] match[streq(Volume.\"VolumeName\" "
                "\"VOL001\")];\n")}},
        {"volume scratch and eject", [](ZULDHandle h) { return zuldScratchVolume(h, "VOL001", 1); },
         concat({holds(" report[Volume.\"VolumeName\"]", kVolume001),
                 exact("erase task[\"{tid}\"] type[ejectvolume] match[streq(Volume.\"VolumeName\" "
                       "\"VOL001\")];\n"),
                 holds(kVolume001), kDeallocate001, cartAbc123},
                deletesOfAbc123())},
        {"cartridge scratch",
         [](ZULDHandle h) { return zuldScratchCartridge(h, "ABC123", 0); },
         {holds(" report[Cartridge.\"CartridgePCL\"]", cartridgeLookup("^ABC123")),
          exact("erase task[\"{tid}\"] type[cartridge] match[regex(\"^ABC123\" "
                "Cartridge.\"CartridgePCL\")];\n")}},
        {"cartridge scratch and eject", [](ZULDHandle h) { return zuldScratchCartridge(h, "ABC123", 1); },
         concat({holds(" report[Cartridge.\"CartridgePCL\"]", cartridgeLookup("^ABC123")),
                 exact("erase task[\"{tid}\"] type[ejectcartridge] match[regex(\"^ABC123\" "
                       "Cartridge.\"CartridgePCL\")];\n"),
                 cartAbc123, holds(kVolumeOnAbc123), kDeallocate001},
                deletesOfAbc123())},
        {"eject",
         [](ZULDHandle h) { return zuldEject(h, "ABC", nullptr); },
         {holds(cartridgeLookup("^ABC")),
          exact("show task[\"{tid}\"] report[SlotGroup.\"SlotGroupName\"] "
                "match[and(or(streq(SlotGroup.\"Direction\" \"out\")streq(SlotGroup.\"Direction\" "
                "\"both\"))streq(SlotGroup.\"LibraryName\" \"LIB1\"))];\n"),
          cartAbc123, holds("move task", "toslotgroup[\"OUT1\"]")}},
        {"cancelled eject",
         [](ZULDHandle h) { return zuldCancelEject(h, "ABC123"); },
         {cartAbc123,
          exact("show task[\"{tid}\"] report[SlotGroup.\"SlotGroupName\"] "
                "match[and(streq(SlotGroup.\"Direction\" \"none\")streq(SlotGroup.\"Type\" "
                "\"ordinary\")streq(SlotGroup.\"LibraryName\" \"LIB1\"))];\n"),
          cartAbc123, holds("move task", "toslotgroup[\"OUT1\"]")}},
    };
    // Every row must succeed; c.what tells which one a failure belongs to.
    for (const CallCase& c : cases)
        expectCall(c.what, catalogue, c.call, ZULD_OK, c.sent);
}

TEST_F(MountE2E, DeleteScratchAndEjectOutcomes)
{
    const std::string one = cartridgeRecord("ABC123", "LIB1");
    // Both names start with ABC, so the prefix is ambiguous.
    const std::string two = one + " " + cartridgeRecord("ABC124", "LIB1");
    // Unlike the table above, each row carries its own script and expected result, since the
    // outcome depends on what the server answers.
    struct Case {
        const char* what;
        // Besides canned answers, a script can refuse a request: the "on ^erase" block accepts it
        // and then reports an error. A count may also be hexadecimal, as "0x2" has to be
        // understood as two matches.
        std::string script;
        std::function<int(ZULDHandle)> call;
        // For a cartridge deletion this comes from the last of the three deletes. The slot delete
        // fails with VRZ1101E, which gives 51 in the deallocation row, yet 14 is expected here
        // because the cartridge delete fails with VRZ1402E.
        int result;
        // Shows how far a call gets before it ends. A failed slot delete still lets the other two
        // go out, whereas a failed deallocation or erase is the last request. Names returned by
        // the server are checked for quoting too: with a backslash in the cartridge PCL, volume
        // deletion ends after its lookup, before the volume is deallocated.
        std::vector<Sent> sent;
    } cases[] = {
        {"scratch of an unknown volume",
         answer("reportmode", "text[\"0\"]"),
         [](ZULDHandle h) { return zuldScratchVolume(h, "VOL404", 1); },
         ZULD_NOT_FOUND,
         {holds("reportmode")}},
        {"scratch of a volume name two volumes carry",
         answer("reportmode", "text[\"2\"]"),
         [](ZULDHandle h) { return zuldScratchVolume(h, "VOL001", 0); },
         ZULD_ERASE_NOT_UNIQUE,
         {holds("reportmode")}},
        {"scratch of a prefix two cartridges match",
         answer("reportmode", "text[\"0x2\"]"),
         [](ZULDHandle h) { return zuldScratchCartridge(h, "ABC", 0); },
         ZULD_ERASE_NOT_UNIQUE,
         {holds("reportmode")}},
        {"refused erase ends the scratch",
         answer("reportmode", "text[\"1\"]") + "on ^erase\n  accept\n  error loctext[\"VRZ1401E\"]\nend\n",
         [](ZULDHandle h) { return zuldScratchCartridge(h, "ABC", 1); },
         ZULD_NOT_FOUND,
         {holds("reportmode"), holds("erase task")}},
        {"deletion of a prefix two cartridges match",
         answer(kCartridgeGetter, two),
         [](ZULDHandle h) { return zuldDeleteCartridge(h, "ABC", 1); },
         ZULD_NOT_UNIQUE,
         {holds(cartridgeLookup("^ABC"))}},
        {"deletion of an unknown cartridge",
         answer(kCartridgeGetter, ""),
         [](ZULDHandle h) { return zuldDeleteCartridge(h, "XYZ", 0); },
         ZULD_NOT_FOUND,
         {holds(cartridgeLookup("^XYZ"))}},
        {"deletion answers with the last of the three deletes",
         answer(kCartridgeGetter, one) + answer(kVolumeGetter, "") +
             "on type\\[Slot\\]\n  accept\n  error loctext[\"VRZ1101E\"]\nend\n"
             "on type\\[Cartridge\\]\n  accept\n  error loctext[\"VRZ1402E\"]\nend\n",
         [](ZULDHandle h) { return zuldDeleteCartridge(h, "ABC", 1); }, 14,
         concat({holds(cartridgeLookup("^ABC")), holds(kVolumeOnAbc123)}, deletesOfAbc123())},
        {"volume deletion stops at a failed deallocation",
         answer(kVolumeGetter, volumeRecord("VOL001", "ABC123")) +
             "on ^deallocate\n  accept\n  error loctext[\"VRZ1101E\"]\nend\n",
         [](ZULDHandle h) { return zuldDeleteVolume(h, "VOL001", 1); },
         51,
         {holds(kVolume001), kDeallocate001}},
        {"volume deletion whose cartridge PCL cannot be quoted",
         answer(kVolumeGetter, volumeRecord("VOL001", "ABC\\\\1")),
         [](ZULDHandle h) { return zuldDeleteVolume(h, "VOL001", 1); },
         ZULD_INVALID_PARAMETER,
         {holds(kVolume001)}},
        {"volume deletion of an unknown volume",
         answer(kVolumeGetter, ""),
         [](ZULDHandle h) { return zuldDeleteVolume(h, "VOL001", 1); },
         ZULD_NOT_FOUND,
         {holds(kVolume001)}},
        {"eject of a cartridge in no library",
         answer(kCartridgeGetter, cartridgeRecord("ABC123", "")),
         [](ZULDHandle h) { return zuldEject(h, "ABC123", nullptr); },
         ZULD_NOT_PLACED,
         {holds(cartridgeLookup("^ABC123"))}},
        {"eject of a prefix two cartridges match",
         answer(kCartridgeGetter, two),
         [](ZULDHandle h) { return zuldEject(h, "ABC", nullptr); },
         ZULD_NOT_UNIQUE,
         {holds(cartridgeLookup("^ABC"))}},
        {"cancelled eject of a prefix two cartridges match",
         answer(kCartridgeGetter, two),
         [](ZULDHandle h) { return zuldCancelEject(h, "ABC"); },
         ZULD_NOT_UNIQUE,
         {holds(cartridgeLookup("^ABC"))}},
        {"eject from a library without an out group",
         answer(kCartridgeGetter, one) + answer(kGroupQuery, ""),
         [](ZULDHandle h) { return zuldEject(h, "ABC123", nullptr); },
         ZULD_NOT_FOUND,
         {holds(cartridgeLookup("^ABC123")), holds("SlotGroup.\"SlotGroupName\"")}},
        {"eject query refused",
         answer(kCartridgeGetter, one) + "on SlotGroupName\n  accept\n  error loctext[\"VRZ1401E\"]\nend\n",
         [](ZULDHandle h) { return zuldCancelEject(h, "ABC123"); },
         ZULD_NOT_FOUND,
         {holds(cartridgeLookup("^ABC123")), holds("SlotGroup.\"SlotGroupName\"")}},
        {"eject of a cartridge whose library cannot be quoted",
         answer(kCartridgeGetter, cartridgeRecord("ABC123", "LIB\\\"1")),
         [](ZULDHandle h) { return zuldEject(h, "ABC123", nullptr); },
         ZULD_INVALID_PARAMETER,
         {holds(cartridgeLookup("^ABC123"))}},
        {"eject to a slot group whose name cannot be quoted",
         answer(kCartridgeGetter, one) + answer(kGroupQuery, "text[\"OUT\\\\1\"]"),
         [](ZULDHandle h) { return zuldEject(h, "ABC123", nullptr); },
         ZULD_INVALID_PARAMETER,
         {holds(cartridgeLookup("^ABC123")), holds("SlotGroup.\"SlotGroupName\"")}},
        {"deletion of a cartridge whose PCL cannot be quoted",
         answer(kCartridgeGetter, cartridgeRecord("ABC\\\\123", "LIB1")),
         [](ZULDHandle h) { return zuldDeleteCartridge(h, "ABC", 0); },
         ZULD_INVALID_PARAMETER,
         {holds(cartridgeLookup("^ABC"))}},
    };
    for (const Case& c : cases)
        expectCall(c.what, c.script, c.call, c.result, c.sent);
}

TEST_F(MountE2E, EjectFailureDetailsComeFromTheMove)
{
    // Lookup and group query succeed, so the move is the step that fails and the source of the
    // details checked below.
    start(answer(kCartridgeGetter, cartridgeRecord("ABC123", "LIB1")) + answer(kGroupQuery, "text[\"OUT1\"]") +
          "on ^move\n  accept\n  error loctext[\"VRZ2904E 6261 cc = 0x0f12\"]\nend\n");
    zuldFailure f;
    // Cleared first so that the values compared below cannot be leftovers from the stack.
    std::memset(&f, 0, sizeof f);
    EXPECT_EQ(zuldEject(h, "ABC123", &f), 31);
    EXPECT_EQ(f.fi, ZULD_FI_6261);
    // The four-digit code is split into bytes: 0x0f12 gives 0x0f as cc and 0x12 as era.
    EXPECT_EQ(f.u.e6261.cc, 0x0f);
    EXPECT_EQ(f.u.e6261.era, 0x12);
}

TEST_F(MountE2E, DeleteScratchAndEjectRefuseMissingOrUnquotableKeys)
{
    start();
    // A missing key, then one key for each character that cannot stand in a quoted request value:
    // double quote, backslash and semicolon.
    const char* bad[] = {nullptr, "a\"b", "a\\b", "a;b"};
    zuldFailure f;
    for (const char* b : bad) {
        EXPECT_EQ(zuldDeleteVolume(h, b, 1), 2);
        EXPECT_EQ(zuldDeleteCartridge(h, b, 1), 2);
        EXPECT_EQ(zuldScratchVolume(h, b, 1), 2);
        EXPECT_EQ(zuldScratchCartridge(h, b, 1), 2);
        EXPECT_EQ(zuldEject(h, b, &f), 2);
        EXPECT_EQ(zuldCancelEject(h, b), 2);
    }
    // The keys are valid from here on, so the null handle alone decides the result, which is 0 and
    // not the 2 given for a bad key.
    EXPECT_EQ(zuldDeleteVolume(nullptr, "V", 0), 0);
    EXPECT_EQ(zuldDeleteCartridge(nullptr, "C", 0), 0);
    EXPECT_EQ(zuldScratchVolume(nullptr, "V", 0), 0);
    EXPECT_EQ(zuldScratchCartridge(nullptr, "C", 0), 0);
    EXPECT_EQ(zuldEject(nullptr, "C", nullptr), 0);
    EXPECT_EQ(zuldCancelEject(nullptr, "C"), 0);
    // Checked once at the end, so it covers all 30 calls above: six functions with four bad keys
    // each, and six calls with a null handle.
    EXPECT_EQ(requests(), "");
}

} // namespace
} // namespace mounttest
