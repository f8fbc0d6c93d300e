// Removal of the ring files (-d): exactly the names a shell's "*_atl.log"
// matches, in the log folder only.
#include "RingFileRemoval.h"

#include "CapturedStream.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// access follows links. A link whose target is gone would count as missing too, so a test about
// links has to check the target as well.
bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

class RingFileRemovalTest : public ::testing::Test {
protected:
    std::string errors() { return errStream.text(); }

    // The stream is a temporary, so the file is written and closed when the statement ends.
    void touch(const std::string& name) const { std::ofstream(dir.file(name)) << "x"; }

    TempDir dir;
    CapturedStream errStream;
    // Taken from errStream, which therefore has to be declared first.
    FILE* err = errStream.stream();
};

TEST_F(RingFileRemovalTest, RemovesRingFilesAndNothingElse)
{
    // "_atl.log" alone counts as well, since the star also matches nothing.
    for (const char* name : {"qotrd1_atl.log", "lib12_atl.log", "zmf10_atl.log", "_atl.log"}) {
        touch(name);
    }
    // Near misses: a name that goes on after the suffix, and one with a leading dot, which a
    // shell's star does not match.
    for (const char* name : {"dumpfmt.dump1", "lib1_atl.log.old", ".hidden_atl.log", "messages"}) {
        touch(name);
    }
    const std::string outside = dir.file("sub");
    mkdir(outside.c_str(), 0755);
    std::ofstream(outside + "/lib11_atl.log") << "x";

    EXPECT_EQ(RemoveRingFiles(dir.path() + "/", err), 0);
    for (const char* name : {"qotrd1_atl.log", "lib12_atl.log", "zmf10_atl.log", "_atl.log"}) {
        EXPECT_FALSE(exists(dir.file(name))) << name;
    }
    for (const char* name : {"dumpfmt.dump1", "lib1_atl.log.old", ".hidden_atl.log", "messages", "sub/lib11_atl.log"}) {
        EXPECT_TRUE(exists(dir.file(name))) << name;
    }
    EXPECT_EQ(errors(), "");
}

TEST_F(RingFileRemovalTest, LinkIsRemovedNotWhatItPointsAt)
{
    touch("target");
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("lib11_atl.log").c_str()), 0);
    EXPECT_EQ(RemoveRingFiles(dir.path() + "/", err), 0);
    EXPECT_FALSE(exists(dir.file("lib11_atl.log")));
    EXPECT_TRUE(exists(dir.file("target")));
}

TEST_F(RingFileRemovalTest, NameThatCannotBeRemovedIsReportedAndTheRestGo)
{
    // A folder's name fits the pattern, but a folder cannot be removed like a file, which gives a
    // failure that does not depend on permissions.
    mkdir(dir.file("folder_atl.log").c_str(), 0755);
    touch("lib11_atl.log");
    EXPECT_EQ(RemoveRingFiles(dir.path() + "/", err), 1);
    EXPECT_FALSE(exists(dir.file("lib11_atl.log")));
    EXPECT_NE(errors().find("Error removing logfile " + dir.path() + "/folder_atl.log: "), std::string::npos)
        << errors();
}

// A missing folder is no error: the result is 0 and nothing is reported.
TEST_F(RingFileRemovalTest, MissingFolderHasNothingToRemove)
{
    EXPECT_EQ(RemoveRingFiles(dir.file("none") + "/", err), 0);
    EXPECT_EQ(errors(), "");
}

TEST_F(RingFileRemovalTest, PatternCharactersInTheFolderNameAreNotExpanded)
{
    // Read as a pattern, this name would need an "x" at its end and so would not match itself; the
    // ring inside would then be left behind.
    const std::string odd = dir.file("log*[x]");
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    std::ofstream(odd + "/lib11_atl.log") << "x";
    touch("lib11_atl.log");
    EXPECT_EQ(RemoveRingFiles(odd + "/", err), 0);
    EXPECT_FALSE(exists(odd + "/lib11_atl.log"));
    EXPECT_TRUE(exists(dir.file("lib11_atl.log")));
}

} // namespace
