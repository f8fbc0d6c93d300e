// zuldReelcheck without a device path: the scan of the SCSI generic nodes,
// run with a private, empty /dev (root only).
#include "ReelcheckRig.h"

#include "FileWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <unistd.h>

namespace {

// Sorts the names, so that a comparison does not depend on the order in which the directory was
// listed. Empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class NodeScanTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) {
            // A skip in SetUp() also keeps the test body from running, so without root these tests
            // count as skipped, not failed.
            GTEST_SKIP() << "the node scan needs root for its mount namespace";
        }
    }

    // zuldReelcheck with `args` where the drive (host 0, bus 0, target 3,
    // LUN 0) is served at `node`; the names left in /dev afterwards.
    RunResult scan(const DriveRig& rig, const std::string& node, const std::vector<std::string>& args,
                   std::vector<std::string>& leftInDev) const
    {
        std::vector<std::string> argv{ZULD_REELCHECK_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string list = rig.dir().file("dev-after");
        // The wrapper is started first and gets zuldReelcheck and its arguments after "--". The
        // listing goes into the rig's own directory, so it has to be read while the rig is alive.
        const RunResult r = rig.run(argv, 1, node, {DEVNS_PATH, "--list", list, "--"});
        leftInDev = lines(readWholeFile(list));
        return r;
    }
};

TEST_F(NodeScanTest, FindsTheDriveAtNodeFiveAndRemovesTheNodesItMadeBefore)
{
    const DriveRig rig;
    std::vector<std::string> dev;
    const RunResult r = scan(rig, "/dev/sg5", {"-h", "0", "-b", "0", "-s", "3", "-l", "0", "inquiry"}, dev);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(containsInOrder(r.out, {"Serial Number...............RC0001234567\n", "\nSuccess:\n"})) << r.out;
    // The matching node must stay and the lower numbers must be gone; a leftover sg0 to sg4 would
    // show up here as an extra name.
    EXPECT_EQ(dev, (std::vector<std::string>{"null", "sg5"}));
}

TEST_F(NodeScanTest, ATargetIdInHexSelectsTheSameDrive)
{
    // The added address line wins over the default one and puts the drive at target 16, which is
    // 0x10. Only -s is given, so host, bus and LUN are left to the program's defaults.
    const DriveRig rig("address 0 0 16 0\n");
    std::vector<std::string> dev;
    const RunResult r = scan(rig, "/dev/sg2", {"-s", "0x10", "tur"}, dev);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(dev, (std::vector<std::string>{"null", "sg2"}));
}

TEST_F(NodeScanTest, AScanThatMatchesNothingRemovesEveryNodeAndFailsTheOpen)
{
    const DriveRig rig;
    std::vector<std::string> dev;
    // The drive sits at target 3, so asking for target 4 differs in that one number and no node
    // can match.
    const RunResult r = scan(rig, "/dev/sg5", {"-h", "0", "-b", "0", "-s", "4", "-l", "0", "tur"}, dev);
    EXPECT_EQ(r.exitStatus, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "\nSystem Error: 2 No such file or directory\n");
    EXPECT_EQ(dev, (std::vector<std::string>{"null"}));
}

TEST_F(NodeScanTest, TheHostNumberTellsDrivesApart)
{
    // Target 3 is the same as in the default drive; only the host number moves, from 0 to 1, so -h
    // has to be what selects it.
    const DriveRig rig("address 1 0 3 0\n");
    std::vector<std::string> dev;
    const RunResult r = scan(rig, "/dev/sg0", {"-h", "1", "-s", "3", "tur"}, dev);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(dev, (std::vector<std::string>{"null", "sg0"}));
}

} // namespace
