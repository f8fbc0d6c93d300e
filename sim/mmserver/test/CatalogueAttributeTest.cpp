/*
 * Tests the attribute verb by sending whole request texts to a service filled from a small fixture
 * and reading the result back with show. Each test builds its own service, so changes do not carry
 * over from one to the next. Together they cover which objects a request selects, how attributes
 * are set and unset, and which message a refused request gets.
 */
#include "CatalogueTesting.h"

#include <gtest/gtest.h>

namespace catalogue {
namespace {

// The expected texts depend on these lines: two cartridges begin with P and one with Q, only Q1
// has UserAttribute1, and group 0x200 is absent.
const char* const fixture = "Library LibraryName=L1\n"
                            "CartridgeGroup CartridgeGroupName=0x100 +ORVSEQ00000105=P1/t/1\n"
                            "Cartridge CartridgePCL=P1 LibraryName=L1 CartridgeGroupName=0x100\n"
                            "Cartridge CartridgePCL=P2 LibraryName=L1 CartridgeGroupName=0x100\n"
                            "Cartridge CartridgePCL=Q1 LibraryName=L1 CartridgeGroupName=0x100 UserAttribute1=old\n"
                            "Drive DriveName=DRV1 LibraryName=L1\n"
                            "Drive DriveName=DRV2 LibraryName=L1\n";

// An empty pattern matches every name, so this selects all cartridges.
const char* const pcls = R"(regex("" Cartridge."CartridgePCL"))";

TEST(Attribute, SetsOnEveryObjectThatMatches)
{
    ServiceUnderTest s(fixture);
    // zuldDisableDrive("DRV"): the name is a regular expression.
    EXPECT_EQ(s.ask(R"(attribute task["T"] match[regex("DRV" drive."drivename")] set[drive."drivedisabled" "true"];)"),
              (std::vector<std::string>{acceptedFor(), successWith()}));
    // One clause comes back for each drive, which shows that both DRV1 and DRV2 were changed.
    EXPECT_EQ(s.show(R"(Drive."DriveDisabled")", R"(regex("" Drive."DriveName"))"), R"(text["true"] text["true"])");
}

// The pattern matches P1 and P2. Descending order puts P2 first and number[1] stops there, so P1
// must stay unmarked.
TEST(Attribute, FirstInOrderOnlyWithANumber)
{
    ServiceUnderTest s(fixture);
    EXPECT_EQ(
        s.final(
            R"(attribute task["T"] set[Cartridge."UserAttribute1" "M1"] match[regex("^P" Cartridge."CartridgePCL")] order[strhilo(Cartridge."CartridgePCL")] number[1];)"),
        successWith());
    EXPECT_EQ(s.show(R"(Cartridge."CartridgePCL")", R"(and(streq(Cartridge."UserAttribute1" "M1")))"), R"(text["P2"])");
}

// Only Q1 has the attribute in the fixture, so only Q1 gets the new one. The other two still
// appear in the report, with an empty string in place of the missing value.
TEST(Attribute, IsattrSelectsTheObjectsThatHaveTheAttribute)
{
    ServiceUnderTest s(fixture);
    EXPECT_EQ(
        s.final(
            R"(attribute task["T"] match[isattr(Cartridge."UserAttribute1")] set[Cartridge."UserAttribute2" "seen"];)"),
        successWith());
    EXPECT_EQ(s.show(R"(Cartridge."CartridgePCL" Cartridge."UserAttribute2")", pcls),
              R"(text["P1" ""] text["P2" ""] text["Q1" "seen"])");
}

TEST(Attribute, UnsetRemovesTheAttribute)
{
    ServiceUnderTest s(fixture);
    const char* group = R"(streq(CartridgeGroup."CartridgeGroupName" "0x100"))";
    // The attribute is shown to be there first; otherwise the empty answer at the end would prove
    // nothing about the unset.
    EXPECT_EQ(
        s.show(R"(CartridgeGroup."CartridgeGroupName")", std::string("isattr(CartridgeGroup.\"ORVSEQ00000105\")")),
        R"(text["0x100"])");
    EXPECT_EQ(
        s.final(std::string("attribute task[\"T\"] match[") + group + "] unset[CartridgeGroup.\"ORVSEQ00000105\"];"),
        successWith());
    EXPECT_EQ(s.show(R"(CartridgeGroup."CartridgeGroupName")", "isattr(CartridgeGroup.\"ORVSEQ00000105\")"), "");
}

// The same move is sent twice. It is refused while group 0x200 does not exist and accepted once
// the group has been created.
TEST(Attribute, AGroupMoveNeedsTheGroupAndStampsTheMove)
{
    ServiceUnderTest s(fixture);
    const char* move =
        R"(attribute task["T"] match[regex("^P1" cartridge."cartridgepcl")] set[cartridge."cartridgegroupname" "0x200"];)";
    EXPECT_EQ(messageId(s.final(move)), "VRZ1002E");
    EXPECT_EQ(s.final(R"(create task["T"] type[CartridgeGroup] set["CartridgeGroupName" "0x200"];)"), successWith());
    const char* report = R"(Cartridge."CartridgeGroupName" Cartridge."CartridgeTimeMovedLast")";
    const char* p1 = R"(streq(Cartridge."CartridgePCL" "P1"))";
    // The refused move left the old group in place and no time of move.
    EXPECT_EQ(s.show(report, p1), R"(text["0x100" ""])");
    EXPECT_EQ(s.final(move), successWith());
    std::string after = s.show(report, p1);
    // The time differs from run to run, so only the start of the answer is compared: the new group
    // and the first two digits of the timestamp. The full answer is printed on failure.
    EXPECT_EQ(after.rfind(R"(text["0x200" "20)", 0), 0u) << after;
}

// The value is set under the short name "online" and read back as LibraryOnline, so both spellings
// must reach one attribute.
TEST(Attribute, SpellingsOfTheLibraryState)
{
    ServiceUnderTest s(fixture);
    EXPECT_EQ(s.final(R"(attribute task["T"] match[streq(library."libraryname" "L1")] set[library."online" "false"];)"),
              successWith());
    EXPECT_EQ(s.show(R"(Library."LibraryOnline")", R"(streq(Library."LibraryName" "L1"))"), R"(text["false"])");
}

// The request sets "true" but the report must give "yes", so the value is translated on its way
// through the service.
TEST(Attribute, ScratchPoolFlagIsKeptAsTheReadersExpectIt)
{
    ServiceUnderTest s(fixture);
    EXPECT_EQ(
        s.final(
            R"(attribute task["T"] match[streq(CartridgeGroup."CartridgeGroupName" "0x100")] set[CartridgeGroup."IsScratchPool" "true"];)"),
        successWith());
    EXPECT_EQ(s.show(R"(CartridgeGroup."IsScratchPool")", R"(streq(CartridgeGroup."CartridgeGroupName" "0x100"))"),
              R"(text["yes"])");
}

// One refused request and the id of the message it must get.
struct Refusal {
    const char* request;
    const char* id;
};

// All the requests go to one service, one after another, so the checks at the end cover the whole
// series. A failing case prints its request, which tells it apart from the others in the loop.
TEST(Attribute, Refusals)
{
    ServiceUnderTest s(fixture);
    for (
        const Refusal& c : {
            // DRV9 is not in the fixture, so nothing matches. The later cases try a volume count
            // that may not be set, the removal of a key, a key already taken by P2, one key for
            // both P1 and P2, attributes of two types in one request, no change at all, and a set
            // without a value.
            Refusal{R"(attribute task["T"] match[streq(Drive."DriveName" "DRV9")] set[Drive."Model" "x"];)",
                    "VRZ1401E"},
            Refusal{
                R"(attribute task["T"] match[streq(Cartridge."CartridgePCL" "P1")] set[Cartridge."CartridgeNumberVolumes" "3"];)",
                "VRZ1402E"},
            Refusal{
                R"(attribute task["T"] match[streq(Cartridge."CartridgePCL" "P1")] unset[Cartridge."CartridgePCL"];)",
                "VRZ1402E"},
            Refusal{
                R"(attribute task["T"] match[streq(Cartridge."CartridgePCL" "P1")] set[Cartridge."CartridgePCL" "P2"];)",
                "VRZ1302E"},
            Refusal{
                R"(attribute task["T"] match[regex("^P" Cartridge."CartridgePCL")] set[Cartridge."CartridgePCL" "P9"];)",
                "VRZ1302E"},
            Refusal{
                R"(attribute task["T"] match[streq(Drive."DriveName" "DRV1")] set[Drive."Model" "x"] set[Cartridge."UserAttribute1" "y"];)",
                "VRZ1402E"},
            Refusal{R"(attribute task["T"] match[streq(Drive."DriveName" "DRV1")];)", "VRZ1402E"},
            Refusal{R"(attribute task["T"] set[Drive."Model"];)", "VRZ1402E"},
        })
        EXPECT_EQ(messageId(s.final(c.request)), c.id) << c.request;
    // Nothing was changed by the refused requests.
    EXPECT_EQ(s.show(R"(Cartridge."CartridgePCL")", pcls), R"(text["P1"] text["P2"] text["Q1"])");
    // The model is still empty although two of the refused requests tried to set one, the first on
    // DRV9 and a later one on DRV1 itself.
    EXPECT_EQ(s.show(R"(Drive."Model")", R"(streq(Drive."DriveName" "DRV1"))"), R"(text[""])");
}

} // namespace
} // namespace catalogue
