/*
 * Holds a fixed table of things that are not regular files, each with a function that creates it
 * and the expected refusal text.
 */
#include "UnusableFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

const std::vector<UnusableFile>& unusableFiles()
{
    // The link's target is not created here, so the link may dangle.
    static const std::vector<UnusableFile> kinds = {
        {"symbolic link", [](const std::string& p) { ASSERT_EQ(symlink((p + ".target").c_str(), p.c_str()), 0) << p; },
         "it is a symbolic link"},
        {"directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0) << p; },
         "it is not a regular file"},
        {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0) << p; }, "it is not a regular file"},
    };
    return kinds;
}
