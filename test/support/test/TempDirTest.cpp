/*
 * Checks that a TempDir is new and empty, and that its destructor removes everything below it.
 */
#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(TempDir, RemovesItsWholeTree)
{
    // Copied out of the inner scope so that the path can still be checked after the destructor has
    // run.
    std::string path;
    {
        TempDir dir;
        path = dir.path();
        ASSERT_TRUE(fs::is_directory(path));
        EXPECT_EQ(dir.file("a.txt"), path + "/a.txt");
        fs::create_directories(dir.file("sub/deeper"));
        std::ofstream(dir.file("sub/deeper/b.txt")) << "x";
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(TempDir, EachIsFresh)
{
    TempDir a, b;
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(fs::is_empty(a.path()));
}
