// The library names the formatter takes from the definitions file.
#include "StanzaFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// One parameterized case: content goes into the file byte for byte, and names are expected back in
// file order. The name field becomes the suffix of the test's own name, so it has to be unique and
// made of letters, digits or underscores.
struct StanzaCase {
    const char* name;
    std::string content;
    std::vector<std::string> names;
};

// Copies just the first count entries, so whatever the slots past count hold never takes part in a
// comparison.
std::vector<std::string> namesOf(const LibraryNameTable& table)
{
    return std::vector<std::string>(table.names, table.names + table.count);
}

class StanzaFileTest : public ::testing::TestWithParam<StanzaCase> {
protected:
    TempDir dir;
};

TEST_P(StanzaFileTest, Names)
{
    const std::string path = dir.file("orvatl.conf");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before ReadStanzaFile opens it.
    std::ofstream(path) << GetParam().content;
    LibraryNameTable table;
    EXPECT_EQ(ReadStanzaFile(path, table), static_cast<int>(GetParam().names.size()));
    EXPECT_EQ(namesOf(table), GetParam().names);
    EXPECT_EQ(table.leftOut, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StanzaFileTest,
    ::testing::Values(
        StanzaCase{"TcpAndTtyLibraries", "lib1 10.0.0.1 LIB1ID\nlib2 /dev/ttyS0 LIB2ID\n", {"lib1", "lib2"}},
        StanzaCase{"CommentsAndBlankLinesSkipped", "# lib0 10.0.0.9 X\n\n   \nlib1 10.0.0.1 ID\n", {"lib1"}},
        StanzaCase{"TwoWordsAreEnough", "lib1 10.0.0.1\n", {"lib1"}},
        StanzaCase{"SingleWordAddsNoLibrary", "lonely\nlib1 10.0.0.1 ID\n", {"lib1"}},
        StanzaCase{"LeadingBlanksAndTabs", "  \tlib1\t10.0.0.1  ID\n", {"lib1"}},
        StanzaCase{"LastLineWithoutLineFeed", "lib1 10.0.0.1 ID", {"lib1"}},
        StanzaCase{"WordsBeyondTheFourthIgnored", "lib1 a b c d e f g\n", {"lib1"}}, StanzaCase{"EmptyFile", "", {}}),
    [](const ::testing::TestParamInfo<StanzaCase>& info) { return std::string(info.param.name); });

// A file that does not exist reads as 0 names, the same result as the EmptyFile case.
TEST(StanzaFileMissing, GivesNoNames)
{
    TempDir dir;
    LibraryNameTable table;
    EXPECT_EQ(ReadStanzaFile(dir.file("none.conf"), table), 0);
    EXPECT_EQ(table.count, 0);
}

TEST(StanzaFileFull, SixteenNamesAreKeptAndTheRestCounted)
{
    TempDir dir;
    const std::string path = dir.file("orvatl.conf");
    {
        // The inner block ends the stream's life, so all 18 lines are on disk before the read.
        std::ofstream out(path);
        // Eighteen lines meet sixteen slots: lib1 to lib16 stay in order, while lib17 and lib18
        // are dropped and make leftOut 2.
        for (int i = 1; i <= 18; ++i) {
            out << "lib" << i << " 10.0.0." << i << " ID\n";
        }
    }
    LibraryNameTable table;
    EXPECT_EQ(ReadStanzaFile(path, table), LibraryNameTable::MAX_NAMES);
    EXPECT_STREQ(table.names[0], "lib1");
    EXPECT_STREQ(table.names[15], "lib16");
    EXPECT_EQ(table.leftOut, 2);
}

TEST(StanzaFileLongName, IsKeptToItsSeventyNineCharacters)
{
    TempDir dir;
    const std::string path = dir.file("orvatl.conf");
    // A name of 70 characters has to come back uncut.
    const std::string name(70, 'n');
    std::ofstream(path) << name << " 10.0.0.1\n";
    LibraryNameTable table;
    ASSERT_EQ(ReadStanzaFile(path, table), 1);
    EXPECT_EQ(table.names[0], name);
}

} // namespace
