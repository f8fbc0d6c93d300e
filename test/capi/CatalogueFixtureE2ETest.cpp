// The catalogue requests against the stand-in's own catalogue: what one
// request changes, the next one reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MmServer.h"
#include "zuldcapi.h"

namespace {

// One object per line, its type followed by its attributes. The tests lean on these numbers: two
// PCLs start with ABC and one with XYZ, slots A04 and O01 are empty, O01 is the one slot of OUT,
// and nothing belongs to DG2 or G2 yet. A new cartridge, slot or drive changes the counts expected
// below.
const char* const FIXTURE = R"(
Application ApplicationName=APP1
Library LibraryName=LIB1 LMName=LM1 InquiryData=6261-LIB1
DriveGroup DriveGroupName=DG1
DriveGroup DriveGroupName=DG2
Drive DriveName=DRV1 LibraryName=LIB1 DriveGroupName=DG1 Model=M1
Drive DriveName=DRV2 LibraryName=LIB1 DriveGroupName=DG1 Model=M2
CartridgeGroup CartridgeGroupName=G1
CartridgeGroup CartridgeGroupName=G2
SlotGroup SlotGroupName=STORE LibraryName=LIB1
SlotGroup SlotGroupName=OUT LibraryName=LIB1 Direction=out
Cartridge CartridgePCL=ABC001 CartridgeTypeName=JA LibraryName=LIB1 CartridgeGroupName=G1
Cartridge CartridgePCL=ABC002 CartridgeTypeName=JA LibraryName=LIB1 CartridgeGroupName=G1
Cartridge CartridgePCL=XYZ001 CartridgeTypeName=JB LibraryName=LIB1 CartridgeGroupName=G1
Slot SlotName=A01 LibraryName=LIB1 SlotGroupName=STORE CartridgePCL=ABC001
Slot SlotName=A02 LibraryName=LIB1 SlotGroupName=STORE CartridgePCL=ABC002
Slot SlotName=A03 LibraryName=LIB1 SlotGroupName=STORE CartridgePCL=XYZ001
Slot SlotName=A04 LibraryName=LIB1 SlotGroupName=STORE
Slot SlotName=O01 LibraryName=LIB1 SlotGroupName=OUT
Volume VolumeName=VOL1 CartridgePCL=ABC001 ApplicationName=APP1
)";

// Each test gets its own fixture object and with it a server loaded afresh from FIXTURE, so a test
// may change the catalogue without putting it back. Within one test the changes stay, and later
// steps build on them.
class CatalogueFixtureE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        MmServer::Options options;
        options.catalogue = FIXTURE;
        server = std::make_unique<MmServer>(options);
        ASSERT_EQ(zuldConnect(h, server->host().c_str(), server->port(), "app", "ai", "pw"), ZULD_OK);
    }
    void TearDown() override { zuldDeleteHandle(&h); }

    // Takes the counter as a function pointer, so one helper serves all object types. Not found is
    // accepted because counters report a count of 0 that way. The start value -1 shows up in the
    // result if the counter wrote nothing.
    long count(int (*counter)(ZULDHandle, long*, const char*), const char* match)
    {
        long n = -1;
        const int status = counter(h, &n, match);
        EXPECT_TRUE(status == ZULD_OK || status == ZULD_NOT_FOUND) << status << " " << match;
        return n;
    }

    std::string cartridgeAttribute(const char* pcl, const char* name)
    {
        // Starts out as an empty string, so that a failed read returns "" and not whatever was in
        // memory.
        char buffer[64] = "";
        std::size_t buflen = sizeof buffer;
        EXPECT_EQ(zuldGetCartridgeAttribute(h, pcl, name, buffer, &buflen), ZULD_OK) << name;
        return buffer;
    }

    std::string slotOf(const char* slotName)
    {
        // There is room for two although one slot is expected: a name that fits two slots then
        // gives n == 2 and the answer "?". That differs from "", which stands for a slot without a
        // cartridge.
        zuldSlot slots[2];
        long n = 2;
        const std::string match = std::string(R"(streq(Slot."SlotName" ")") + slotName + "\")";
        EXPECT_EQ(zuldGetSlots(h, 0, &n, slots, match.c_str(), nullptr), ZULD_OK) << slotName;
        return n == 1 ? slots[0].cartridgePCL : "?";
    }

    std::unique_ptr<MmServer> server;
    ZULDHandle h = zuldCreateHandle();
};

TEST_F(CatalogueFixtureE2E, CountsAndRanges)
{
    EXPECT_EQ(count(zuldGetNumCartridges, nullptr), 3);
    EXPECT_EQ(count(zuldGetNumCartridges, R"(regex("^ABC" Cartridge."CartridgePCL"))"), 2);
    EXPECT_EQ(count(zuldGetNumVolumes, R"(streq(Volume."VolumeName" "NONE"))"), 0);
    EXPECT_EQ(count(zuldGetNumSlots, nullptr), 5);
    EXPECT_EQ(count(zuldGetNumDrives, nullptr), 2);

    // The start counts from 1 in the default order by PCL. Starting at 2, the three cartridges
    // leave ABC002 and XYZ001, so n falls from 5 to 2.
    zuldCartridge cartridges[5];
    long n = 5;
    ASSERT_EQ(zuldGetCartridges(h, 2, &n, cartridges, nullptr, nullptr), ZULD_OK);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(cartridges[0].pcl, "ABC002");
    EXPECT_STREQ(cartridges[1].pcl, "XYZ001");
    EXPECT_STREQ(cartridges[1].type, "JB");

    zuldVolume volumes[1];
    n = 1;
    ASSERT_EQ(zuldGetVolumes(h, 0, &n, volumes, nullptr, nullptr), ZULD_OK);
    EXPECT_STREQ(volumes[0].name, "VOL1");
    EXPECT_STREQ(volumes[0].pcl, "ABC001");
    // The volume's line in the catalogue names no group. G1 comes from its cartridge ABC001.
    EXPECT_STREQ(volumes[0].group, "G1");

    zuldAttributeFromDrives models[4];
    n = 4;
    ASSERT_EQ(zuldGetAttributeFromDrives(h, 0, &n, "Model", models, nullptr, nullptr), ZULD_OK);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(models[1].drivename, "DRV2");
    EXPECT_STREQ(models[1].attrdata, "M2");

    zuldLibrary libraries[2];
    n = 2;
    ASSERT_EQ(zuldGetLibraries(h, 0, &n, libraries, nullptr, nullptr), ZULD_OK);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(libraries[0].lmname, "LM1");
}

TEST_F(CatalogueFixtureE2E, AttributesWrittenAreReadBack)
{
    EXPECT_EQ(zuldSetCartridgeAttribute(h, "ABC001", "UserAttribute1", "marked"), ZULD_OK);
    EXPECT_EQ(cartridgeAttribute("ABC001", "UserAttribute1"), "marked");
    char buffer[16];
    EXPECT_EQ(zuldGetSingleAttribute(h, R"(streq(Cartridge."CartridgePCL" "ABC001"))", "Cartridge", "UserAttribute1",
                                     buffer, sizeof buffer),
              ZULD_OK);
    EXPECT_STREQ(buffer, "marked");

    // The name is used as a regular expression, so "DRV" switches off both DRV1 and DRV2. "DRV2"
    // further down fits the second drive alone.
    EXPECT_EQ(zuldDisableDrive(h, "DRV"), ZULD_OK);
    zuldDrive drives[2];
    long n = 2;
    ASSERT_EQ(zuldGetDrives(h, 0, &n, drives, nullptr, nullptr), ZULD_OK);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(drives[0].enabled, 0);
    EXPECT_EQ(drives[1].enabled, 0);
    EXPECT_EQ(zuldEnableDrive(h, "DRV2"), ZULD_OK);
    // The count is overwritten by each getter, so the room has to be set again before the next
    // call.
    n = 2;
    ASSERT_EQ(zuldGetDrives(h, 0, &n, drives, nullptr, nullptr), ZULD_OK);
    EXPECT_EQ(drives[0].enabled, 0);
    EXPECT_EQ(drives[1].enabled, 1);

    // The request sets the attribute "online", and the change is read back through LibraryOnline.
    EXPECT_EQ(zuldDisableLibrary(h, "LIB1"), ZULD_OK);
    char online[8];
    std::size_t len = sizeof online;
    EXPECT_EQ(zuldGetLibraryAttribute(h, "LIB1", "LibraryOnline", online, &len), ZULD_OK);
    EXPECT_STREQ(online, "false");
}

TEST_F(CatalogueFixtureE2E, GroupMoves)
{
    // "ABC" is anchored at the start of the PCL and moves two of the three cartridges. XYZ001
    // stays in G1 until the next request picks it by its type JB.
    EXPECT_EQ(zuldMoveToCartridgeGroup(h, "ABC", "G2"), ZULD_OK);
    EXPECT_EQ(count(zuldGetNumCartridges, R"(streq(Cartridge."CartridgeGroupName" "G2"))"), 2);
    EXPECT_EQ(cartridgeAttribute("XYZ001", "CartridgeGroupName"), "G1");

    EXPECT_EQ(zuldK48MoveToCartridgeGroup(h, "G2", R"(streq(Cartridge."CartridgeTypeName" "JB"))", nullptr), ZULD_OK);
    EXPECT_EQ(cartridgeAttribute("XYZ001", "CartridgeGroupName"), "G2");

    EXPECT_EQ(zuldMoveToDriveGroup(h, "DRV2", "DG2"), ZULD_OK);
    char group[8];
    std::size_t len = sizeof group;
    EXPECT_EQ(zuldGetDriveAttribute(h, "DRV2", "DriveGroupName", group, &len), ZULD_OK);
    EXPECT_STREQ(group, "DG2");
}

TEST_F(CatalogueFixtureE2E, CreatedObjectsAreListedAndDeletedOnesGone)
{
    // Priority 0 is outside the range for cartridge groups and is replaced, which is why 1000 is
    // read back below.
    EXPECT_EQ(zuldCreateCartridgeGroup(h, "POOL", 1, 0), ZULD_OK);
    EXPECT_EQ(zuldCreateDriveGroup(h, "DG3", 0), ZULD_OK);
    zuldCartridgeGroup groups[1];
    long n = 1;
    ASSERT_EQ(zuldGetCartridgeGroups(h, 0, &n, groups, R"(streq(CartridgeGroup."CartridgeGroupName" "POOL"))", nullptr),
              ZULD_OK);
    EXPECT_EQ(groups[0].priority, 1000);
    EXPECT_EQ(groups[0].isScratchPool, 1);

    EXPECT_EQ(zuldCreateApplication(h, "APP2"), ZULD_OK);
    EXPECT_EQ(zuldCreateAi(h, "APP2", "inst", ZULD_PRIVILEGE_ADMIN), ZULD_OK);
    EXPECT_EQ(zuldCreateAi(h, "APP2", "inst:2", 2), ZULD_OK);
    EXPECT_EQ(zuldCreateAi(h, "APP2", "institute", 0), ZULD_OK);
    // The default order is by name, and ':' sorts before 'i', so the records come as inst, inst:2,
    // institute. Index 1 is thus the instance created with privilege 2, which counts as standard.
    zuldAi instances[4];
    n = 4;
    ASSERT_EQ(zuldGetAi(h, 0, &n, instances, R"(streq(Ai."ApplicationName" "APP2"))", nullptr), ZULD_OK);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(instances[0].name, "inst");
    EXPECT_EQ(instances[0].privilege, ZULD_PRIVILEGE_ADMIN);
    EXPECT_EQ(instances[1].privilege, ZULD_PRIVILEGE_STANDARD);
    // The numbered instance goes with its name; a longer name stays.
    EXPECT_EQ(zuldDeleteAi(h, "APP2", "inst"), ZULD_OK);
    n = 4;
    ASSERT_EQ(zuldGetAi(h, 0, &n, instances, R"(streq(Ai."ApplicationName" "APP2"))", nullptr), ZULD_OK);
    // Of the three instances, inst and inst:2 are gone. In institute the name is followed by a
    // letter instead of a colon and a digit, so it does not fit.
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(instances[0].name, "institute");

    EXPECT_EQ(zuldCreateDGA(h, "DG3", "APP2"), ZULD_OK);
    EXPECT_EQ(zuldCreateCGA(h, "POOL", "APP2"), ZULD_OK);
    zuldDGA dgas[2];
    n = 2;
    ASSERT_EQ(zuldGetDGA(h, 0, &n, dgas, nullptr, nullptr), ZULD_OK);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(dgas[0].dgName, "DG3");
    zuldCGA cgas[2];
    n = 2;
    ASSERT_EQ(zuldGetCGA(h, 0, &n, cgas, nullptr, nullptr), ZULD_OK);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(cgas[0].cgName, "POOL");
    EXPECT_EQ(zuldDeleteDGA(h, "DG3", "APP2"), ZULD_OK);
    EXPECT_EQ(zuldDeleteCGA(h, "POOL", "APP2"), ZULD_OK);
    // n holds 1 from the last getter. It is set back to 2 so that both calls offer the same room
    // as before and differ only in what the catalogue holds.
    n = 2;
    EXPECT_EQ(zuldGetDGA(h, 0, &n, dgas, nullptr, nullptr), ZULD_NOT_FOUND);
    n = 2;
    EXPECT_EQ(zuldGetCGA(h, 0, &n, cgas, nullptr, nullptr), ZULD_NOT_FOUND);

    EXPECT_EQ(zuldDeleteApplication(h, "APP2"), ZULD_OK);
    zuldApplication applications[3];
    n = 3;
    ASSERT_EQ(zuldGetApplication(h, 0, &n, applications, nullptr, nullptr), ZULD_OK);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(applications[0].name, "APP1");
}

TEST_F(CatalogueFixtureE2E, VolumesAreAllocatedOnTheCartridgeAskedForAndDeallocated)
{
    // XYZ001 is of type JB, but type JA is asked for as well. The volume still lands on XYZ001,
    // because a given PCL makes the type irrelevant.
    EXPECT_EQ(zuldAllocateVolume(h, "VOL2", "XYZ001", "JA"), ZULD_OK);
    zuldVolume volumes[1];
    long n = 1;
    ASSERT_EQ(zuldGetVolumes(h, 0, &n, volumes, R"(streq(Volume."VolumeName" "VOL2"))", nullptr), ZULD_OK);
    EXPECT_STREQ(volumes[0].pcl, "XYZ001");
    EXPECT_EQ(zuldDeallocateVolume(h, "VOL2"), ZULD_OK);
    EXPECT_EQ(count(zuldGetNumVolumes, R"(streq(Volume."VolumeName" "VOL2"))"), 0);
}

TEST_F(CatalogueFixtureE2E, SlotMoves)
{
    zuldFailure f;
    // Two cartridges start with ABC, so nothing is moved and O01 stays empty. XYZ fits one, which
    // goes to O01 and leaves its old slot A03 empty.
    EXPECT_EQ(zuldMoveToSlotGroup(h, "ABC", "OUT", &f), ZULD_NOT_UNIQUE);
    EXPECT_EQ(slotOf("O01"), "");
    EXPECT_EQ(zuldMoveToSlotGroup(h, "XYZ", "OUT", &f), ZULD_OK);
    EXPECT_EQ(slotOf("O01"), "XYZ001");
    EXPECT_EQ(slotOf("A03"), "");

    // Only the text after the last dash names the slot, so LIB1-A01 means A01. The next move
    // depends on this one, which fills A04.
    EXPECT_EQ(zuldMove(h, "LIB1", "LIB1-A01", "LIB1-A04", &f), ZULD_OK);
    EXPECT_EQ(slotOf("A04"), "ABC001");
    EXPECT_EQ(slotOf("A01"), "");
    // A full destination is refused with the server's "VRZ1015E".
    EXPECT_EQ(zuldMove(h, "LIB1", "A02", "A04", &f), 24);
    EXPECT_NE(std::string(zuldGetLastErrorString(h)).find("VRZ1015E"), std::string::npos);
    // The refused move must leave the cartridge where it was.
    EXPECT_EQ(slotOf("A02"), "ABC002");
}

} // namespace
