// The status family against the stand-in's own catalogue: what one call
// finds in the fixture and what it changes there.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "MmServer.h"
#include "zuldcapi.h"

namespace {

const char* const kCatalogue = "Library LibraryName=LIB1 InquiryData=6261-LIB1\n"
                               "  +MountStats=\"4|1|2|7|0|3|2024-05-06 07:08:09.123|32|90|10|40\"\n"
                               "  +UnmountStats=\"80|8|30|600|60|300|5|0|1|2024-05-06 07:08:09.456|33\"\n"
                               "  +AuditStats=\"9|1|4|2024-05-06 07:08:09.789|12\"\n"
                               "  +EjectStats=\"6|2024-05-06 07:08:10.000\"\n"
                               "Library LibraryName=LIB2 InquiryData=6261-LIB2\n"
                               "CartridgeGroup CartridgeGroupName=G1\n"
                               "Cartridge CartridgePCL=ABC123 LibraryName=LIB1 CartridgeGroupName=G1\n"
                               "  +MaximumCapacity=1000 +RemainingCapacity=300\n"
                               "Cartridge CartridgePCL=ABC456 LibraryName=LIB1 CartridgeGroupName=G1\n"
                               "  +MaximumCapacity=2000 +RemainingCapacity=2000\n"
                               "Cartridge CartridgePCL=XYZ001 LibraryName=LIB1 CartridgeGroupName=G1\n"
                               "Slot SlotName=S1 LibraryName=LIB1 CartridgePCL=ABC123\n"
                               "Slot SlotName=S2 LibraryName=LIB1\n"
                               "Drive DriveName=D1 LibraryName=LIB1 CartridgePCL=ABC456\n";

class StatusCatalogueE2E : public ::testing::Test {
protected:
    // The server has to run before the handle can connect to the host and port it reports. A
    // failed connect is fatal and skips the test body, but TearDown still runs and frees the
    // handle.
    void SetUp() override
    {
        MmServer::Options options;
        options.catalogue = kCatalogue;
        server = std::make_unique<MmServer>(options);
        h = zuldCreateHandle();
        ASSERT_EQ(zuldConnect(h, server->host().c_str(), server->port(), "app", "ai", "pw"), 1);
    }
    void TearDown() override { zuldDeleteHandle(&h); }

    std::unique_ptr<MmServer> server;
    ZULDHandle h = nullptr;
};

TEST_F(StatusCatalogueE2E, CapacityPagesWhereverTheCartridgeIs)
{
    pt_tced_page tced{};
    // ABC1 needs to fit only the start of a name and finds ABC123 alone. The data size is worked
    // out as 1000 - 300 = 700.
    ASSERT_EQ(zuldGetCartridgeTCED(h, "ABC1", &tced, nullptr), 1);
    EXPECT_EQ(tced.maximum_capacity, 1000u);
    EXPECT_EQ(tced.remaining_capacity, 300u);
    EXPECT_EQ(tced.datasize, 700u);
    // The same structure is filled again, so the 700 from the first call must give way to 2000 -
    // 2000 = 0.
    ASSERT_EQ(zuldGetCartridgeTCED(h, "ABC4", &tced, nullptr), 1);
    EXPECT_EQ(tced.datasize, 0u);
    // In a library, but in no slot and no drive.
    EXPECT_EQ(zuldGetCartridgeTCED(h, "XYZ", &tced, nullptr), 31);
    // ABC fits both ABC123 and ABC456, and an ambiguous pattern gives 26 instead of the first
    // match; NONE fits nothing and gives 10.
    EXPECT_EQ(zuldGetCartridgeTCED(h, "ABC", &tced, nullptr), 26);
    EXPECT_EQ(zuldGetCartridgeTCED(h, "NONE", &tced, nullptr), 10);
}

TEST_F(StatusCatalogueE2E, StatisticsOfTheLastHour)
{
    zuldLibStats ls;
    ASSERT_EQ(zuldGetLibStatsK48(h, "LIB1", &ls, nullptr, nullptr), 1);
    EXPECT_STREQ(ls.library, "LIB1");
    // Numbers are found by their position between the bars: in MountStats 4 is the first field, 32
    // the one right after the time and 40 the last.
    EXPECT_EQ(ls.statsMount.maxNumberDrivesMounted, 4);
    EXPECT_EQ(ls.statsMount.totalNumberMountRequests, 32);
    EXPECT_EQ(ls.statsMount.avgMountTime, 40);
    EXPECT_EQ(ls.statsUnmount.maxUnmountTime, 80);
    EXPECT_EQ(ls.statsUnmount.maxTimeMounted, 600);
    EXPECT_STREQ(ls.statsUnmount.timeOfLastUnmount, "2024-05-06 07:08:09.456");
    EXPECT_EQ(ls.statsAudit.totalNumberAudits, 12);
    EXPECT_EQ(ls.statsEject.numberOfEjects, 6);
    // A library that keeps no statistics, and one that does not exist.
    EXPECT_EQ(zuldGetLibStatsK48(h, "LIB2", &ls, nullptr, nullptr), 10);
    EXPECT_EQ(zuldGetLibStatsK48(h, "LIB9", &ls, nullptr, nullptr), 10);
}

TEST_F(StatusCatalogueE2E, SelectionMarks)
{
    zuldCartridge cart;
    // All three cartridges belong to G1, so the descending order of strhilo decides and puts
    // XYZ001 first, although it is in no slot or drive. It comes back with the marker already in
    // UserAttribute1.
    ASSERT_EQ(zuldK48CartridgeSelection(h, "PICK1", &cart, R"(streq(Cartridge."CartridgeGroupName" "G1"))",
                                        R"(strhilo(Cartridge."CartridgePCL"))"),
              1);
    EXPECT_STREQ(cart.pcl, "XYZ001");
    EXPECT_STREQ(cart.UserAttribute1, "PICK1");
    ASSERT_EQ(zuldK48ClearCartridgeSelection(h, "PICK1"), 1);
    char value[16];
    std::size_t len = sizeof value;
    ASSERT_EQ(zuldGetCartridgeAttribute(h, "XYZ001", "UserAttribute1", value, &len), 1);
    // Clearing writes the text 0 into the attribute; it does not leave it empty.
    EXPECT_STREQ(value, "0");
    // Nothing carries the marker any more.
    EXPECT_EQ(zuldK48CartridgeSelection(h, "PICK2", &cart, R"(streq(Cartridge."CartridgeGroupName" "NONE"))",
                                        R"(strlohi(Cartridge."CartridgePCL"))"),
              10);
}

TEST_F(StatusCatalogueE2E, CartridgeAudits)
{
    zuldCartridge cart;
    zuldSlot slot;
    zuldDrive drive;
    int where = -1;
    ASSERT_EQ(zuldAuditCartridge(h, "ABC1", &cart, &slot, &drive, &where, nullptr), 1);
    EXPECT_EQ(where, ZULD_WHERE_SLOT);
    EXPECT_STREQ(slot.slotName, "S1");
    ASSERT_EQ(zuldAuditCartridge(h, "ABC4", &cart, &slot, &drive, &where, nullptr), 1);
    EXPECT_EQ(where, ZULD_WHERE_DRIVE);
    EXPECT_STREQ(drive.name, "D1");
    // The audit succeeds for a cartridge in no slot or drive and says so through where, while
    // zuldGetCartridgeTCED answers 31 for the same one.
    ASSERT_EQ(zuldAuditCartridge(h, "XYZ", &cart, &slot, &drive, &where, nullptr), 1);
    EXPECT_EQ(where, ZULD_WHERE_NONE);
    EXPECT_EQ(zuldAuditCartridge(h, "ABC", &cart, &slot, &drive, &where, nullptr), 26);
    EXPECT_EQ(zuldHealthCheck(h, "LIB1"), 87);
    EXPECT_EQ(zuldHealthCheck(h, "LIB9"), 10);

    zuldSlot s2;
    // The last argument asks for an audit before the slot is read. S2 has no CartridgePCL in the
    // catalogue, which must arrive as an empty string.
    EXPECT_EQ(zuldGetSlotStatus(h, "LIB1", "S2", &s2, 1), 1);
    EXPECT_STREQ(s2.slotName, "S2");
    EXPECT_STREQ(s2.cartridgePCL, "");
}

} // namespace
