/*
 * Sends allocate, deallocate and erase statements to a ServiceUnderTest and reads their effect
 * back with show on the same service. Each test loads the fixture anew, so changes do not pass
 * from one test to the next, but inside a test the statements build on each other and keep their
 * order. Successes are compared as whole texts, refusals by their eight-character message id
 * alone.
 */
#include "CatalogueTesting.h"

#include <gtest/gtest.h>

namespace catalogue {
namespace {

// JA0001 is the one cartridge free for a new volume: JA0002 and JB0001 carry V2 and V3, and JB0002
// is only defined. V3 is also mounted in D1, which makes it the volume that deallocate and eject
// must refuse. A further free cartridge would break the cases that expect none to be left.
const char* const fixture = "Library LibraryName=L1\n"
                            "Cartridge CartridgePCL=JA0001 LibraryName=L1 CartridgeTypeName=JA ApplicationName=APP\n"
                            "Cartridge CartridgePCL=JA0002 LibraryName=L1 CartridgeTypeName=JA\n"
                            "Cartridge CartridgePCL=JB0001 LibraryName=L1 CartridgeTypeName=JB EjectPending=false\n"
                            "Cartridge CartridgePCL=JB0002 LibraryName=L1 CartridgeTypeName=JB CartridgeState=defined\n"
                            "Slot SlotName=A01 LibraryName=L1 CartridgePCL=JA0001\n"
                            "Slot SlotName=A02 LibraryName=L1 CartridgePCL=JA0002\n"
                            "Slot SlotName=A03 LibraryName=L1\n"
                            "Drive DriveName=D1 LibraryName=L1\n"
                            "Volume VolumeName=V2 CartridgePCL=JA0002 VolumeNumberMounts=7 UserAttribute3=owner\n"
                            "Volume VolumeName=V3 CartridgePCL=JB0001\n"
                            "Mount DriveName=D1 VolumeName=V3 SlotName=A03\n";

const char* const volumes = R"(Volume."VolumeName" Cartridge."CartridgePCL")";
// Reported with volumes, this lists the whole set of volumes, so a test can prove that a refused
// statement added or removed none.
const char* const allVolumes = R"(regex("" Volume."VolumeName"))";

TEST(Allocate, OnTheCartridgeTheMatchNames)
{
    ServiceUnderTest s(fixture);
    EXPECT_EQ(s.ask(R"(allocate task["T"] volname["NEW1"] match[streq(Cartridge."CartridgePCL" "JA0001")];)"),
              (std::vector<std::string>{acceptedFor(), successWith(R"(text["NEW1" "JA0001"])")}));
    // The statement named no application, so "APP" can only come from the ApplicationName of
    // JA0001.
    EXPECT_EQ(
        s.show(
            R"(Volume."VolumeName" Volume."ApplicationName" Cartridge."CartridgeState" Cartridge."CartridgeNumberVolumes")",
            R"(streq(Volume."VolumeName" "NEW1"))"),
        R"(text["NEW1" "APP" "allocated" "1"])");
}

TEST(Allocate, TheFirstFreeCartridgeByTypeOrAnyAndTheAgentsForm)
{
    // The five statements share one free cartridge: A takes JA0001, B and C then find none, and D
    // succeeds only because A was given back in between.
    ServiceUnderTest s(fixture);
    // JA0002 holds a volume; JB0002 is only defined.
    EXPECT_EQ(s.data(R"(allocate task["T"] volname["A"] match[streq(Cartridge."CartridgeType" "JA")];)"),
              R"(text["A" "JA0001"])");
    EXPECT_EQ(messageId(s.final(R"(allocate task["T"] volname["B"] match[streq(Cartridge."CartridgeType" "JB")];)")),
              "VRZ1205E");
    // Without a match any cartridge would do, and it still fails while A holds JA0001.
    EXPECT_EQ(messageId(s.final(R"(allocate task["T"] volname["C"];)")), "VRZ1205E");
    EXPECT_EQ(s.final(R"(deallocate task["T"] volname["A"];)"), successWith());
    EXPECT_EQ(s.data(R"(allocate task["T"] volname["D"] cartridge["JA0001"];)"), R"(text["D" "JA0001"])");
}

TEST(Allocate, Refusals)
{
    ServiceUnderTest s(fixture);
    // JA0001 is free here, so the name V2, which is already in use, is the only ground for
    // refusal.
    EXPECT_EQ(
        messageId(s.final(R"(allocate task["T"] volname["V2"] match[streq(Cartridge."CartridgePCL" "JA0001")];)")),
        "VRZ1210E");
    // A cartridge that exists but is occupied gives the same id as a search without a free one; a
    // PCL that matches nothing, as "ZZ" below, gives VRZ1401E.
    EXPECT_EQ(messageId(s.final(R"(allocate task["T"] volname["X"] match[streq(Cartridge."CartridgePCL" "JA0002")];)")),
              "VRZ1205E");
    EXPECT_EQ(messageId(s.final(R"(allocate task["T"] volname["X"] match[streq(Cartridge."CartridgePCL" "ZZ")];)")),
              "VRZ1401E");
    EXPECT_EQ(messageId(s.final(R"(allocate task["T"] match[streq(Cartridge."CartridgePCL" "JA0001")];)")), "VRZ1402E");
    // Four refusals later the list is still the fixture's: no X was added and V2 stayed on JA0002.
    EXPECT_EQ(s.show(volumes, allVolumes), R"(text["V2" "JA0002"] text["V3" "JB0001"])");
}

TEST(Deallocate, FreesTheCartridgeUnlessTheVolumeIsMounted)
{
    ServiceUnderTest s(fixture);
    EXPECT_EQ(s.final(R"(deallocate task["T"] volname["V2"];)"), successWith());
    // V2 was the only volume on JA0002, so its cartridge can be allocated again.
    EXPECT_EQ(s.show(R"(Cartridge."CartridgeState")", R"(streq(Cartridge."CartridgePCL" "JA0002"))"),
              R"(text["allocatable"])");
    // The second try finds no V2 any more, while V3 exists but has a Mount row, hence the two
    // different ids.
    EXPECT_EQ(messageId(s.final(R"(deallocate task["T"] volname["V2"];)")), "VRZ1401E");
    EXPECT_EQ(messageId(s.final(R"(deallocate task["T"] volname["V3"];)")), "VRZ1207E");
    EXPECT_EQ(s.show(volumes, allVolumes), R"(text["V3" "JB0001"])");
}

TEST(Erase, ScratchesVolumesAndMarksEjects)
{
    ServiceUnderTest s(fixture);
    // One report reads two values of the volume and one of its cartridge, so each step below shows
    // what it changed and what it left alone.
    const char* report = R"(Volume."VolumeNumberMounts" Volume."UserAttribute3" Cartridge."EjectPending")";
    const char* v2 = R"(streq(Volume."VolumeName" "V2"))";
    EXPECT_EQ(s.show(report, v2), R"(text["7" "owner" "false"])");
    // Erasing type volume resets the mounts from 7 to 0 and clears the attribute but keeps the
    // volume, which show still finds by name.
    EXPECT_EQ(s.final(R"(erase task["T"] type[volume] match[streq(Volume."VolumeName" "V2")];)"), successWith());
    EXPECT_EQ(s.show(report, v2), R"(text["0" "" "false"])");
    // The match is on the cartridge this time; only EjectPending changes, to true.
    EXPECT_EQ(s.final(R"(erase task["T"] type[ejectcartridge] match[regex("^JA0002" Cartridge."CartridgePCL")];)"),
              successWith());
    EXPECT_EQ(s.show(report, v2), R"(text["0" "" "true"])");
}

TEST(Erase, Refusals)
{
    ServiceUnderTest s(fixture);
    EXPECT_EQ(messageId(s.final(R"(erase task["T"] type[ejectvolume] match[streq(Volume."VolumeName" "V3")];)")),
              "VRZ1207E");
    EXPECT_EQ(messageId(s.final(R"(erase task["T"] type[volume] match[streq(Volume."VolumeName" "none")];)")),
              "VRZ1401E");
    // V2 exists, so this refusal is about the type slot and not about the match.
    EXPECT_EQ(messageId(s.final(R"(erase task["T"] type[slot] match[streq(Volume."VolumeName" "V2")];)")), "VRZ1402E");
    // JB0001 carries V3, so a refused ejectvolume that had marked the cartridge first would show
    // here as true.
    EXPECT_EQ(s.show(R"(Cartridge."EjectPending")", R"(streq(Cartridge."CartridgePCL" "JB0001"))"), R"(text["false"])");
}

} // namespace
} // namespace catalogue
