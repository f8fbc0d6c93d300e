/*
 * Turns short word lists into argument vectors, runs parseReelcheckArguments on them and checks
 * both of its results: the ReelcheckParse it returns and the ReelcheckOptions it fills by
 * reference. The tests pass no program name, because the helper puts it in front. After a refused
 * line they look at the error text and not at the options.
 */
#include "ReelcheckCommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// args is taken by value so that the program name can be inserted and the parser given writable
// strings. The insert must come before the pointers are taken, as it moves the strings.
ReelcheckParse parse(std::vector<std::string> args, ReelcheckOptions& options)
{
    args.insert(args.begin(), "zuldReelcheck");
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(&a[0]);
    }
    return parseReelcheckArguments(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(ReelcheckCommandLine, Defaults)
{
    ReelcheckOptions o;
    ASSERT_TRUE(parse({"tur"}, o).ok);
    EXPECT_FALSE(o.hasDriverName);
    EXPECT_EQ(o.host, 0);
    EXPECT_EQ(o.targetId, 0u);
    EXPECT_EQ(o.bus, 0);
    EXPECT_EQ(o.lun, 0u);
    EXPECT_FALSE(o.hasSerial);
    EXPECT_FALSE(o.label.hasPcl);
    EXPECT_EQ(o.label.pclOffset, -1);
    EXPECT_EQ(o.label.checkByteOffset, -1);
    EXPECT_EQ(o.label.pattern, 255);
}

TEST(ReelcheckCommandLine, OptionsInAnyOrderAroundTheCommandWord)
{
    ReelcheckOptions o;
    ASSERT_TRUE(parse({"-h", "2",    "checkpcl", "-s",     "0x10", "-b", "1",  "-l", "010", "-f", "/dev/sg3",
                       "-n", "SN 1", "-p",       "A00001", "-o",   "23", "-c", "22", "-t",  "384"},
                      o)
                    .ok);
    EXPECT_EQ(o.command, "checkpcl");
    EXPECT_EQ(o.host, 2);
    EXPECT_EQ(o.targetId, 16u);
    EXPECT_EQ(o.bus, 1);
    EXPECT_EQ(o.lun, 8u);
    EXPECT_EQ(o.driverName, "/dev/sg3");
    EXPECT_EQ(o.serial, "SN 1");
    EXPECT_EQ(o.label.pcl, "A00001");
    EXPECT_EQ(o.label.pclOffset, 23);
    EXPECT_EQ(o.label.checkByteOffset, 22);
    EXPECT_EQ(o.label.pattern, 128); // the low 8 bits of 384
}

// logpage takes 0x2e as its own value, so the page number stays set although inquiry replaces the
// command.
TEST(ReelcheckCommandLine, TheLastCommandWordWins)
{
    ReelcheckOptions o;
    ASSERT_TRUE(parse({"rewind", "logpage", "0x2e", "inquiry"}, o).ok);
    EXPECT_EQ(o.command, "inquiry");
    EXPECT_EQ(o.logPage, 0x2E);
}

// -F is not the option -f, so it is taken as a command word and then replaced by x.
TEST(ReelcheckCommandLine, WordsAreComparedExactly)
{
    ReelcheckOptions o;
    ASSERT_TRUE(parse({"-F", "x"}, o).ok);
    EXPECT_EQ(o.command, "x");
    EXPECT_FALSE(o.hasDriverName);
}

TEST(ReelcheckCommandLine, PageNumbersUpTo0x3F)
{
    ReelcheckOptions o;
    EXPECT_TRUE(parse({"logpage", "63"}, o).ok);
    EXPECT_EQ(o.logPage, 63);
    const ReelcheckParse refused = parse({"logpage", "0x100"}, o);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "error: log page number 0x100 is outside 0x00 to 0x3F");
}

TEST(ReelcheckCommandLine, NoCommandWordIsUsageOnly)
{
    ReelcheckOptions o;
    const ReelcheckParse p = parse({"-f", "/dev/sg0"}, o);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, "");
}

// The word after rdump is taken as the file name even when it looks like an option.
TEST(ReelcheckCommandLine, DumpFileFollowsRdump)
{
    ReelcheckOptions o;
    ASSERT_TRUE(parse({"rdump", "-f"}, o).ok);
    EXPECT_EQ(o.dumpFile, "-f");
    EXPECT_FALSE(o.hasDriverName);
}

} // namespace
