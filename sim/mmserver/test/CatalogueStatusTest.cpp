// The library's capacity page of a cartridge (cpshow) and the statistics
// reports (system ReportStats) of the catalogue.
#include "CatalogueDeviceBlocks.h"
#include "CatalogueTesting.h"

#include <gtest/gtest.h>

namespace catalogue {
namespace {

// The cartridges cover the cases of the page: P1 in a slot with ordinary capacities, P2 in a drive
// with the extreme values, and P3 in a slot without capacities. L1 has mount figures in one
// string, separated by bars.
const char* const fixture =
    "Library LibraryName=L1 +MountStats=\"4|1|2|7|0|3|2024-05-06 07:08:09.123|32|90|10|40\"\n"
    "Library LibraryName=L2\n"
    "Cartridge CartridgePCL=P1 LibraryName=L1 +MaximumCapacity=1000 +RemainingCapacity=300\n"
    "Cartridge CartridgePCL=P2 LibraryName=L1 +MaximumCapacity=4294967295 +RemainingCapacity=0\n"
    "Cartridge CartridgePCL=P3 LibraryName=L1\n"
    "Slot SlotName=A01 LibraryName=L1 CartridgePCL=P1\n"
    "Slot SlotName=A03 LibraryName=L1 CartridgePCL=P3\n"
    "Drive DriveName=D1 LibraryName=L1 CartridgePCL=P2\n";

// Builds the request for a page; the page's name itself carries the cartridge and the slot, so the
// tests vary that name to reach the different refusals.
std::string page(const std::string& name, const std::string& library = "L1")
{
    return "cpshow task[\"T\"] cptype[LM] cpreport[\"" + name + "\"] match [streq(Library.\"LibraryName\" \"" +
           library + "\")];";
}

// Builds the expected answer: 24 zero bytes with the remaining capacity at 8 to 11 and the maximum
// at 16 to 19, then encoded as Base64.
std::string pageData(std::uint32_t remaining, std::uint32_t maximum)
{
    std::vector<std::uint8_t> bytes(24, 0);
    for (int i = 0; i < 4; ++i) {
        // The shift runs 24, 16, 8, 0, which puts the high byte first. A maximum of 1000 is 0x3E8
        // and fills its four places with 0, 0, 3 and 0xE8.
        bytes[8 + i] = static_cast<std::uint8_t>(remaining >> (24 - 8 * i));
        bytes[16 + i] = static_cast<std::uint8_t>(maximum >> (24 - 8 * i));
    }
    return "text[\"" + base64Encode(bytes) + "\"]";
}

TEST(CapacityPage, OfACartridgeWhereItIs)
{
    ServiceUnderTest s(fixture);
    EXPECT_EQ(s.ask(page("PT_tced_pcl_P1_slot_A01")),
              (std::vector<std::string>{acceptedFor(), successWith(pageData(300, 1000))}));
    // P2 is in a drive, so the part after "slot_" is empty. Its maximum fills all 32 bits, which a
    // signed conversion on the way would spoil.
    EXPECT_EQ(s.data(page("PT_tced_pcl_P2_slot_")), pageData(0, 4294967295u));

    struct Case {
        const char* what;
        std::string request;
        const char* id;
    } refused[] = {
        {"a slot that does not hold it", page("PT_tced_pcl_P1_slot_A02"), "VRZ1401E"},
        {"no slot for a cartridge in a slot", page("PT_tced_pcl_P1_slot_"), "VRZ1401E"},
        {"another library", page("PT_tced_pcl_P1_slot_A01", "L2"), "VRZ1401E"},
        {"no such library", page("PT_tced_pcl_P1_slot_A01", "L9"), "VRZ1401E"},
        {"no such cartridge", page("PT_tced_pcl_P9_slot_A01"), "VRZ1401E"},
        {"no capacities", page("PT_tced_pcl_P3_slot_A03"), "VRZ1401E"},
        {"another page", page("PT_other_P1"), "VRZ1402E"},
        {"no slot part", page("PT_tced_pcl_P1"), "VRZ1402E"},
        {"another type",
         "cpshow task[\"T\"] cptype[SCSI] cpreport[\"PT_tced_pcl_P1_slot_A01\"] match "
         "[streq(Library.\"LibraryName\" \"L1\")];",
         "VRZ1402E"},
    };
    // VRZ1401E answers a readable request whose library, cartridge, slot or capacities do not fit
    // the catalogue. VRZ1402E answers one that cannot be read as this page, such as a name without
    // its slot part or another cptype.
    for (const Case& c : refused)
        EXPECT_EQ(messageId(s.final(c.request)), c.id) << c.what;
}

// Fills in a period of one hour, which the service demands even though the fixture's figures do
// not depend on it.
std::string stats(const std::string& kind, const std::string& library = "L1")
{
    return "system task[\"T\"] command[\"ReportStats\"] param[\"type\" \"" + kind + "\"] param[\"library\" \"" +
           library +
           "\"] param[\"begin\" \"2026-01-05-06.08.09.120000\"] param[\"end\" "
           "\"2026-01-05-07.08.09.120000\"];";
}

TEST(Statistics, TheFiguresAFixtureGives)
{
    ServiceUnderTest s(fixture);
    // The bar-separated string comes back as eleven separate values in the same order. Its time
    // lies in 2024, outside the requested period, so the figures are passed on as given and not
    // filtered.
    EXPECT_EQ(s.data(stats("MountStats")),
              R"(text["4" "1" "2" "7" "0" "3" "2024-05-06 07:08:09.123" "32" "90" "10" "40"])");
    // Kinds without figures answer with no data.
    for (const char* kind : {"UnmountStats", "AuditStats", "EjectStats"})
        EXPECT_EQ(s.ask(stats(kind)), (std::vector<std::string>{acceptedFor(), successWith()})) << kind;
    // An unknown library is told apart from an unknown kind of statistics, an unknown command and
    // missing parameters, which share VRZ1402E.
    EXPECT_EQ(messageId(s.final(stats("MountStats", "L9"))), "VRZ1401E");
    EXPECT_EQ(messageId(s.final(stats("CleanStats"))), "VRZ1402E");
    EXPECT_EQ(messageId(s.final("system task[\"T\"] command[\"Shutdown\"];")), "VRZ1402E");
    // Type and library are valid here, so the refusal comes from the missing begin and end.
    EXPECT_EQ(messageId(s.final("system task[\"T\"] command[\"ReportStats\"] param[\"type\" \"MountStats\"] "
                                "param[\"library\" \"L1\"];")),
              "VRZ1402E");
}

} // namespace
} // namespace catalogue
