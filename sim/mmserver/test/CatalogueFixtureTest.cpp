/*
 * Loads fixture text into an empty Catalogue and checks either the objects that result or the
 * message of the FixtureError that refuses it. loadFixture takes the text and a name that heads
 * its error messages, while loadFixtureFile takes a path. The accepted fixtures are checked by
 * finding an object through one of its attributes and reading others as text. The refused ones
 * form a parameterized suite in which each case is appended to one common base, so the expected
 * line numbers depend on the length of that base.
 */
#include "CatalogueFixture.h"

#include "TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace catalogue {
namespace {

const char* const base = "Library LibraryName=L1\n"
                         "Library LibraryName=L2\n"
                         "CartridgeGroup CartridgeGroupName=0x100\n"
                         "SlotGroup SlotGroupName=G1 LibraryName=L1\n"
                         "Cartridge CartridgePCL=P1 LibraryName=L1 CartridgeGroupName=0x100\n"
                         "Drive DriveName=D1 LibraryName=L1\n";

TEST(CatalogueFixture, DemoFixtureLoads)
{
    Catalogue cat;
    loadFixtureFile(cat, MMSERVER_FIXTURES "/demo.cat");
    // The counts and names here follow demo.cat, so a change to that file has to be repeated here.
    EXPECT_EQ(cat.objects(Library).size(), 2u);
    EXPECT_EQ(cat.objects(Drive).size(), 3u);
    // The mount puts its cartridge into the drive.
    const Object* drive = cat.find(Drive, "DriveName", "DRV2");
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(cat.text(*drive, "CartridgePCL"), "JA0003");
    EXPECT_EQ(cat.text(*drive, "DriveStateHard"), "loaded");
    EXPECT_EQ(cat.settings().mountTime, std::chrono::milliseconds(1000));
}

TEST(CatalogueFixture, LineShapes)
{
    Catalogue cat;
    // Each line shows one freedom of the format: comments with and without indent, an empty line,
    // a carriage return before the line end, names in any case, and quoted values with blanks. A
    // line that starts with a blank or a tab continues the object above it, so D1 is built from
    // three lines. A plus sign introduces an attribute that the catalogue does not know.
    loadFixture(cat,
                "# comment\n"
                "  # indented comment\n"
                "\n"
                "server MountTime=250 unmounttime=50\r\n"
                "Library LibraryName=L1 InquiryData=\"6261 \\\"quoted\\\" \\\\ x\"\n"
                "Drive DriveName=D1\n"
                "  LibraryName=L1\n"
                "\tmodel=\"LTO 8\" +Site=North\n",
                "f.cat");
    const Object* lib = cat.find(Library, "LibraryName", "L1");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(cat.text(*lib, "InquiryData"), "6261 \"quoted\" \\ x");
    const Object* drive = cat.find(Drive, "DriveName", "D1");
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(cat.text(*drive, "LibraryName"), "L1");
    EXPECT_EQ(cat.text(*drive, "Model"), "LTO 8");
    // An attribute of one's own is read without its plus sign, and its case does not matter
    // either.
    EXPECT_EQ(cat.text(*drive, "site"), "North");
    // The fixture does not set DriveDisabled, so this value is the default.
    EXPECT_EQ(cat.text(*drive, "DriveDisabled"), "false");
    EXPECT_EQ(cat.settings().mountTime, std::chrono::milliseconds(250));
    EXPECT_EQ(cat.settings().unmountTime, std::chrono::milliseconds(50));
}

struct BadFixture {
    // Becomes part of the name of the test, so it must be unique in the suite and made of letters,
    // digits or underscores.
    const char* name;
    std::string text; // appended to the base fixture (6 lines)
    // The whole message, compared for equality, including the file name and line at its head.
    const char* error;
};

class FixtureRefused : public ::testing::TestWithParam<BadFixture> {};

TEST_P(FixtureRefused, WithFileAndLine)
{
    Catalogue cat;
    try {
        loadFixture(cat, std::string(base) + GetParam().text, "bad.cat");
        FAIL() << "loaded";
    } catch (const FixtureError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureRefused,
    ::testing::Values(
        BadFixture{"UnknownKind", "Tape Name=x\n", "bad.cat:7: unknown object kind \"Tape\""},
        BadFixture{"UnknownAttribute", "Drive DriveName=D2 Colour=red\n",
                   "bad.cat:7: Drive has no attribute Colour (write +Colour for one of your own)"},
        BadFixture{"Computed", "Cartridge CartridgePCL=P2 CartridgeNumberVolumes=3\n",
                   "bad.cat:7: Cartridge.CartridgeNumberVolumes is computed from the rest of the catalogue"},
        BadFixture{"NoPair", "Drive DriveName=D2 loose\n", "bad.cat:7: Name=Value expected at \"loose\""},
        BadFixture{"Unterminated", "Drive DriveName=\"D2\n", "bad.cat:7: unterminated quoted value of DriveName"},
        BadFixture{"TwiceGiven", "Drive DriveName=D2 Model=a model=b\n", "bad.cat:7: attribute Model given twice"},
        BadFixture{"MissingKey", "Volume CartridgePCL=P1\n", "bad.cat:7: Volume without VolumeName"},
        BadFixture{"Duplicate", "\nDrive DriveName=D1\n", "bad.cat:8: duplicate Drive D1 (first at line 6)"},
        BadFixture{"DanglingReference", "Volume VolumeName=V1 CartridgePCL=P9\n",
                   "bad.cat:7: Volume V1 names Cartridge P9, which is not in the catalogue"},
        BadFixture{"GroupOfOtherLibrary", "Slot SlotName=S1 LibraryName=L2 SlotGroupName=G1\n",
                   "bad.cat:7: slot group G1 of Slot S1 is not in library L2"},
        BadFixture{"TwoPlaces",
                   "Slot SlotName=S1 LibraryName=L1 CartridgePCL=P1\nSlot SlotName=S2 LibraryName=L1 CartridgePCL=P1\n",
                   "bad.cat:8: cartridge P1 is in Slot S1 already"},
        BadFixture{
            "SlotAndDrive",
            "Slot SlotName=S1 LibraryName=L1 CartridgePCL=P1\nDrive DriveName=D2 LibraryName=L1 CartridgePCL=P1\n",
            "bad.cat:8: cartridge P1 is in Slot S1 already"},
        BadFixture{"OtherLibrary", "Slot SlotName=S1 LibraryName=L2 CartridgePCL=P1\n",
                   "bad.cat:7: cartridge P1 of library L1 is in Slot S1 of library L2"},
        BadFixture{"MountOnLoadedDrive",
                   "Cartridge CartridgePCL=P2 LibraryName=L1\nVolume VolumeName=V2 CartridgePCL=P2\n"
                   "Drive DriveName=D2 LibraryName=L1 CartridgePCL=P1\nMount DriveName=D2 VolumeName=V2\n",
                   "bad.cat:10: Drive D2 holds cartridge P1, not P2"},
        BadFixture{"MountOfNothing", "Mount DriveName=D1\n", "bad.cat:7: Mount without VolumeName or CartridgePCL"},
        BadFixture{"MountOfAnotherCartridge",
                   "Cartridge CartridgePCL=P2 LibraryName=L1\nVolume VolumeName=V2 CartridgePCL=P2\n"
                   "Mount DriveName=D1 VolumeName=V2 CartridgePCL=P1\n",
                   "bad.cat:9: Volume V2 is on cartridge P2, not on P1"},
        BadFixture{"BadSetting", "server MountTime=soon\n",
                   "bad.cat:7: milliseconds expected for MountTime, not \"soon\""},
        BadFixture{"UnknownSetting", "server Speed=1\n", "bad.cat:7: unknown server setting Speed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogueFixture, ACartridgeMountedWithoutVolume)
{
    Catalogue cat;
    loadFixture(cat, std::string(base) + "Mount DriveName=D1 CartridgePCL=P1\n", "m.cat");
    EXPECT_EQ(cat.text(*cat.find(Drive, "DriveName", "D1"), "CartridgePCL"), "P1");
    // The Mount line names no library, so L1 has been filled in from the objects it refers to.
    EXPECT_EQ(cat.text(*cat.find(Mount, "DriveName", "D1"), "LibraryName"), "L1");
}

TEST(CatalogueFixture, ContinuationBeforeAnyLine)
{
    Catalogue cat;
    // An indented line continues the one before it, and as the first line it has nothing to
    // continue.
    EXPECT_THROW(loadFixture(cat, "  DriveName=D1\n", "c.cat"), FixtureError);
}

TEST(CatalogueFixture, MissingFileNamesTheFile)
{
    TempDir dir;
    Catalogue cat;
    try {
        loadFixtureFile(cat, dir.path() + "/none.cat");
        FAIL();
    } catch (const FixtureError& e) {
        // Only the head of the message is compared, which leaves room for a reason after it.
        EXPECT_EQ(std::string(e.what()).rfind(dir.path() + "/none.cat: cannot read", 0), 0u) << e.what();
    }
}

} // namespace
} // namespace catalogue
