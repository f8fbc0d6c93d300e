// The daemon's dump (state dump, then "dumpfmt -a" into a dump file) with
// the real formatter installed where the daemon looks for it under its root.
#include "StateDump.h"

#include "DaemonState.h"
#include "FileWait.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The daemon's root, set in the environment as the daemon has it: its own
// paths and those of the formatter it starts come from the same variable.
struct DaemonRoot {
    DaemonRoot()
    {
        for (const char* folder : {"/etc", "/var", "/var/log", "/bin"}) {
            mkdir((root.path() + folder).c_str(), 0755);
        }
        setenv("ZULD_ROOT", root.path().c_str(), 1);
    }
    ~DaemonRoot() { unsetenv("ZULD_ROOT"); }

    TempDir root;
};

class DumpFilesTest : public ::testing::Test {
protected:
    DumpFilesTest()
    {
        std::ofstream(root.path() + "/etc/orvatl.conf") << "lib1 127.0.0.1 LIB1ID\n";
        EXPECT_EQ(symlink(DUMPFMT_PATH, state.paths.dumpfmt.c_str()), 0);
        std::strcpy(library.name, "lib1");
        state.libraries = &library;
    }

    ~DumpFilesTest() override { state.libraries = nullptr; }

    std::string dumpFile(int n) const { return state.paths.logDir + "dumpfmt.dump" + std::to_string(n); }

    DaemonRoot daemonRoot;
    const TempDir& root = daemonRoot.root;
    DaemonState state{DaemonOptions{}, DaemonPaths::rooted()};
    Library library{};
};

TEST_F(DumpFilesTest, DumpFileHoldsEveryRingWithTheStateDump)
{
    ASSERT_EQ(state.paths.dumpfmt, root.path() + "/bin/dumpfmt");
    ASSERT_EQ(state.ring.WriteTrace(library, "io               12: library line before the dump\n"), 0);
    ASSERT_EQ(DumpTraces(state), 0);
    const std::string dump = readWholeFile(dumpFile(1));
    const auto at = [&](const std::string& text) { return dump.find(text); };
    ASSERT_NE(at(" Logfile for Library:          qotrd\n"), std::string::npos) << dump;
    EXPECT_NE(at("Dumping log files to " + dumpFile(1)), std::string::npos) << dump;
    EXPECT_NE(at("Malloc count 0, Open count 0"), std::string::npos) << dump;
    EXPECT_NE(at("LIBRARY              lib1 ----------------------------"), std::string::npos) << dump;
    EXPECT_LT(at(" Logfile for Library:          qotrd\n"), at(" Logfile for Library:          lib1\n"));
    EXPECT_NE(at("library line before the dump\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.substr(dump.size() - 22), "\n\nEnd of log records.\n");
}

TEST_F(DumpFilesTest, ThreeDumpFilesInTurnEachComplete)
{
    for (int round = 1; round <= 4; ++round) {
        ASSERT_EQ(DumpTraces(state), 0);
    }
    for (int n = 1; n <= 3; ++n) {
        const std::string dump = readWholeFile(dumpFile(n));
        EXPECT_NE(dump.find("Dumping log files to " + dumpFile(n)), std::string::npos) << n;
        EXPECT_EQ(dump.substr(dump.size() - 22), "\n\nEnd of log records.\n") << n;
    }
    // The fourth dump wrote file 1 again: it shows its own line too.
    EXPECT_NE(readWholeFile(dumpFile(1)).find("Dumping log files to " + dumpFile(2)), std::string::npos);
    EXPECT_NE(access(dumpFile(4).c_str(), F_OK), 0);
}

} // namespace
