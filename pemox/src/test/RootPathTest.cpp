// The root prefix of the fixed paths, and the command line of the daemon.
#include "RootPath.h"
#include "DaemonOptions.h"
#include "DaemonState.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks how ZULD_ROOT is put before the daemon's fixed paths and how ParseOptions reads the
// command line. The variable belongs to the whole process and is read again at each call, so a
// test sets it before asking for paths, and the fixture removes it for the tests that follow.
// AnchorRoot turns a relative root into an absolute one, which keeps later paths valid after a
// change of folder.
class RootPathTest : public ::testing::Test {
protected:
    ~RootPathTest() override { unsetenv("ZULD_ROOT"); }
};

struct RootCase {
    const char* name;
    const char* root; // null: unset
    const char* path;
    const char* expected;
};

// RootPathTest is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class RootedPathTest : public RootPathTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootedPathTest, PrefixesTheDefault)
{
    if (GetParam().root != nullptr) {
        setenv("ZULD_ROOT", GetParam().root, 1);
    } else {
        unsetenv("ZULD_ROOT");
    }
    EXPECT_EQ(RootedPath(GetParam().path), GetParam().expected);
}

// Slashes at the end of the root are dropped and those of the path are kept: /tmp/r// and
// /var/log/ give /tmp/r/var/log/. A root of / shrinks to nothing and acts like no root.
INSTANTIATE_TEST_SUITE_P(Roots, RootedPathTest,
                         ::testing::Values(RootCase{"Unset", nullptr, "/etc/orvatl.conf", "/etc/orvatl.conf"},
                                           RootCase{"Empty", "", "/etc/.6261sock", "/etc/.6261sock"},
                                           RootCase{"Folder", "/tmp/r", "/etc/orvatl.conf", "/tmp/r/etc/orvatl.conf"},
                                           RootCase{"TrailingSlashes", "/tmp/r//", "/var/log/", "/tmp/r/var/log/"},
                                           RootCase{"SlashAlone", "/", "/bin/dumpfmt", "/bin/dumpfmt"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RootPathTest, DaemonPathsUnderTheRoot)
{
    setenv("ZULD_ROOT", "/srv/zuld", 1);
    const DaemonPaths paths = DaemonPaths::rooted();
    EXPECT_EQ(paths.definitions, "/srv/zuld/etc/orvatl.conf");
    EXPECT_EQ(paths.pidFile, "/srv/zuld/etc/orvatl.pid");
    EXPECT_EQ(paths.socket, "/srv/zuld/etc/.6261sock");
    EXPECT_EQ(paths.logDir, "/srv/zuld/var/log/");
    EXPECT_EQ(paths.dumpfmt, "/srv/zuld/bin/dumpfmt");
    unsetenv("ZULD_ROOT");
    EXPECT_EQ(DaemonPaths::rooted().definitions, "/etc/orvatl.conf");
}

TEST_F(RootPathTest, AnchorMakesARelativeRootAbsolute)
{
    TempDir dir;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    ASSERT_EQ(mkdir("root", 0755), 0);
    setenv("ZULD_ROOT", "root", 1);
    // Kept for a check further down, once the working folder has been restored.
    const int result = AnchorRoot();
    char resolved[4096];
    // The temporary folder may be reached through a symbolic link, so the expected text is built
    // from its resolved path.
    ASSERT_NE(realpath(dir.path().c_str(), resolved), nullptr);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(result, 0);
    // Asked from the previous folder, where the relative root would no longer lead to the right
    // place.
    EXPECT_EQ(RootedPath("/etc/orvatl.pid"), std::string(resolved) + "/root/etc/orvatl.pid");

    setenv("ZULD_ROOT", "no-such-folder-here", 1);
    EXPECT_EQ(AnchorRoot(), ENOENT);
}

struct OptionsCase {
    const char* name;
    std::vector<std::string> args;
    bool debug, extendedInit;
    int records, files;
    std::string unknown;
};

class ParseOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ParseOptionsTest, Parses)
{
    std::vector<std::string> args = {"qotrd"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    std::vector<char*> argv;
    for (auto& arg : args) {
        // The pointers lead into the strings of args, which must not change or move until parsing
        // is done.
        argv.push_back(&arg[0]);
    }
    // The closing null is what argv conventionally ends with; it is not part of the count passed
    // below.
    argv.push_back(nullptr);
    const DaemonOptions options = ParseOptions(static_cast<int>(args.size()), argv.data());
    EXPECT_EQ(options.debug, GetParam().debug);
    EXPECT_EQ(options.extendedInit, GetParam().extendedInit);
    EXPECT_EQ(options.recordsPerFile, GetParam().records);
    EXPECT_EQ(options.filesPerLibrary, GetParam().files);
    EXPECT_EQ(options.unknown, GetParam().unknown);
}

// The file count is held between 1 and 10, so 0 gives 1 and 25 gives 10. A record count of 0 or
// without digits falls back to 5000. Unknown letters are collected in order, and the options after
// them still count: -x -d -q sets debug and leaves xq.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseOptionsTest,
    ::testing::Values(OptionsCase{"Defaults", {}, false, false, 5000, 1, ""},
                      OptionsCase{"All", {"-d", "-i", "-l", "30", "-n", "3"}, true, true, 30, 3, ""},
                      OptionsCase{"ZeroFilesKeepsOne", {"-n", "0"}, false, false, 5000, 1, ""},
                      OptionsCase{"FilesAtMostTen", {"-n", "25"}, false, false, 5000, 10, ""},
                      OptionsCase{"ZeroRecordsGivesDefault", {"-l", "0"}, false, false, 5000, 1, ""},
                      OptionsCase{"NoNumberGivesDefault", {"-l", "many"}, false, false, 5000, 1, ""},
                      OptionsCase{"UnknownOptionsGoOn", {"-x", "-d", "-q"}, true, false, 5000, 1, "xq"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
