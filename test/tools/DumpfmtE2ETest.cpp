// dumpfmt over the ring files the real qotrd wrote: a single file that has
// wrapped, a set of files the trace rolled over, a damaged header, an empty
// ring; its command line, usage and exit statuses; -d.
#include "DumpfmtRun.h"
#include "QotrdDaemon.h"

#include "LmTestHost.h"
#include "RingFile.h"
#include "Subreaper.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr const char* LOADED = "ORV Automated Tape Library Daemon Loaded.";

// The texts of a ring file from its oldest record, as dumpfmt must print them.
std::vector<std::string> oldestFirst(const std::string& path)
{
    const auto ring = RingFile::read(path);
    std::vector<std::string> texts;
    if (!ring) {
        return texts;
    }
    const auto& h = ring->header;
    // A ring that is not full starts at slot 0. A full one has its oldest record where the next
    // write would go: with capacity 3 and nextIndex 1 the order is slots 1, 2, 0.
    std::uint32_t slot = h.count < h.capacity ? 0 : h.nextIndex;
    // The second condition stops the walk when the header claims more slots than the file gave.
    for (std::uint32_t i = 0; i < h.count && slot < ring->slots.size(); ++i) {
        std::string text = ring->slots[slot].text;
        // Only one line end is taken off, because records() splits the output into lines and
        // returns them without it.
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        texts.push_back(text);
        slot = slot + 1 == h.capacity ? 0 : slot + 1;
    }
    return texts;
}

template <class T>
void append(std::vector<T>& to, const std::vector<T>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// Each test lets a real daemon fill its ring files, stops it, and compares what dumpfmt prints
// with what oldestFirst reads from the same files. The files must not change between the two
// readings, so traceAndStop comes before both.
class DumpfmtE2E : public ::testing::Test {
protected:
    // Runs the daemon with a library nobody answers until it has loaded,
    // then stops it, so that the rings hold still while they are read.
    void traceAndStop(const std::vector<std::string>& args)
    {
        const int port = LmTestHost::freePort("127.0.0.1");
        ASSERT_GT(port, 0);
        daemon.define("lib1 127.0.0.1:" + std::to_string(port) + " LIB1ID\n");
        ASSERT_EQ(daemon.launch(args), 0);
        const pid_t pid = daemon.waitForPid();
        // Must hold before the kill below: kill takes 0 or -1 as a whole group of processes, not
        // as one.
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(daemon.waitForTrace(LOADED)) << daemon.traceText();
        // The library has a ring of its own, so its line is awaited separately; otherwise the
        // daemon could be killed before that ring holds a record.
        ASSERT_TRUE(daemon.waitForTrace("Initialization request sent to lib1", "lib1")) << daemon.traceText("lib1");
        // SIGKILL cannot be caught, so the daemon adds no closing records to the rings.
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        ASSERT_TRUE(daemon.waitForExit(10s).has_value());
        // Its sender children end with it.
        Subreaper::reapChildren({}, 10s);
    }

    // The number follows the name directly: ring("lib1", 2) is /var/log/lib12_atl.log under the
    // daemon's root.
    std::string ring(const std::string& name, int number) const
    {
        return daemon.path("/var/log/" + name + std::to_string(number) + "_atl.log");
    }

    DumpfmtRun dumpfmt(const std::vector<std::string>& args) const { return DumpfmtRun::run(daemon.path(""), args); }

    QotrdDaemon daemon;
};

const std::string END = "\n\nEnd of log records.\n";

TEST_F(DumpfmtE2E, WrappedSingleFilePrintsItsLastRecordsOldestFirst)
{
    // One file of three records is less than the daemon writes while loading, so the ring is full
    // by the time it is read.
    traceAndStop({"-n", "1", "-l", "3"});
    const auto header = RingFile::read(ring("qotrd", 1))->header;
    ASSERT_EQ(header.count, 3u);
    const auto run = dumpfmt({"-l", "qotrd"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.records(), oldestFirst(ring("qotrd", 1)));
    EXPECT_EQ(run.records().size(), 3u);
    const std::string last = run.records().empty() ? "" : run.records().back();
    // The record carries more text before the message, so only its end is compared.
    EXPECT_EQ(last.substr(last.size() - std::strlen(LOADED)), LOADED) << run.out;
    // rfind with position 0 can match only at the start of the output, so a result of 0 means that
    // the output begins with this text.
    EXPECT_EQ(run.out.rfind("\n\n Logfile for Library:          qotrd\n Date Created:                 ", 0), 0u);
    EXPECT_EQ(run.out.substr(run.out.size() - END.size()), END);
    EXPECT_EQ(run.occurrences("Logfile for Library"), 1) << "one library only";
}

TEST_F(DumpfmtE2E, RolledOverSetPrintsEveryFileOfEveryTarget)
{
    traceAndStop({"-n", "3", "-l", "4"});
    // Without a third file the order across files would not be tested, so this precondition is
    // checked first.
    ASSERT_TRUE(RingFile::read(ring("qotrd", 3)).has_value()) << "the trace did not reach file 3";
    const auto run = dumpfmt({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The daemon's own ring comes first, then the library's, each with its files in the order of
    // their numbers. A title is printed once per target, not once per file.
    std::vector<std::string> expected;
    for (const char* name : {"qotrd", "lib1"}) {
        for (int number = 1; number <= 3; ++number) {
            append(expected, oldestFirst(ring(name, number)));
        }
    }
    EXPECT_EQ(run.records(), expected);
    EXPECT_EQ(run.occurrences(" Logfile for Library:          qotrd\n"), 1);
    EXPECT_EQ(run.occurrences(" Logfile for Library:          lib1\n"), 1);
    EXPECT_LT(run.out.find("Library:          qotrd"), run.out.find("Library:          lib1"));
}

TEST_F(DumpfmtE2E, DamagedHeaderIsNamedAndEveryOtherRingPrints)
{
    traceAndStop({"-n", "3", "-l", "4"});
    const std::string damaged = ring("qotrd", 2);
    {
        // Opening for both input and output keeps the rest of the file; output alone would
        // truncate it. The block closes the stream, so the change is on disk before dumpfmt
        // starts.
        std::fstream io(damaged, std::ios::binary | std::ios::in | std::ios::out);
        const std::uint32_t capacity = 0;
        io.seekp(offsetof(LogFileHeader, capacity));
        io.write(reinterpret_cast<const char*>(&capacity), sizeof capacity);
    }
    const auto run = dumpfmt({"-a"});
    EXPECT_EQ(run.status, 0);
    // Only the start of the message is compared, since the count that follows depends on how far
    // the daemon had written.
    EXPECT_EQ(run.err.rfind("Invalid header in logfile " + damaged + ": capacity 0, count ", 0), 0u) << run.err;
    // File 2 drops out as a whole while files 1 and 3 are still printed, and the status stays 0.
    std::vector<std::string> expected = oldestFirst(ring("qotrd", 1));
    append(expected, oldestFirst(ring("qotrd", 3)));
    for (int number = 1; number <= 3; ++number) {
        append(expected, oldestFirst(ring("lib1", number)));
    }
    EXPECT_EQ(run.records(), expected);
}

TEST_F(DumpfmtE2E, EmptyRingsPrintNothingAndNoComplaint)
{
    traceAndStop({"-n", "3", "-l", "4"});
    // File 1 emptied as a restart leaves it; file 2 cut to nothing.
    {
        std::fstream io(ring("lib1", 1), std::ios::binary | std::ios::in | std::ios::out);
        // Eight bytes from count on are overwritten in place; the capacity checked in the
        // damaged-header test stays valid, so this file is empty, not invalid.
        const std::uint32_t zero[2] = {0, 0};
        io.seekp(offsetof(LogFileHeader, count));
        io.write(reinterpret_cast<const char*>(zero), sizeof zero);
    }
    ASSERT_EQ(truncate(ring("lib1", 2).c_str(), 0), 0);
    const auto run = dumpfmt({"-l", "lib1"});
    EXPECT_EQ(run.status, 0);
    // Only the file cut to nothing is reported. It has no header to quote, so the line ends after
    // the path, without capacity and count.
    EXPECT_EQ(run.err, "Invalid header in logfile " + ring("lib1", 2) + "\n");
    EXPECT_EQ(run.records(), oldestFirst(ring("lib1", 3)));
    EXPECT_EQ(run.occurrences("Logfile for Library"), 0) << "the title belongs to file 1";
}

TEST_F(DumpfmtE2E, WithoutDefinitionsOnlyTheDaemonsRingsPrint)
{
    traceAndStop({"-n", "1", "-l", "50"});
    // The library's ring file stays on disk. It is left out because dumpfmt takes library names
    // from this configuration, not from the folder's contents.
    ASSERT_EQ(unlink(daemon.path("/etc/orvatl.conf").c_str()), 0);
    const auto run = dumpfmt({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.records(), oldestFirst(ring("qotrd", 1)));
    EXPECT_EQ(run.occurrences("Logfile for Library:          lib1"), 0);
}

TEST_F(DumpfmtE2E, LaterOfAllAndOneLibraryDecides)
{
    traceAndStop({"-n", "1", "-l", "50"});
    // With both options given, the last one wins: here only lib1 is printed, and in the reverse
    // order below both rings are.
    EXPECT_EQ(dumpfmt({"-a", "-l", "lib1"}).records(), oldestFirst(ring("lib1", 1)));
    std::vector<std::string> all = oldestFirst(ring("qotrd", 1));
    append(all, oldestFirst(ring("lib1", 1)));
    EXPECT_EQ(dumpfmt({"-l", "lib1", "-a"}).records(), all);
    const auto unknown = dumpfmt({"-l", "nolib"});
    EXPECT_EQ(unknown.status, 0);
    // An undefined library is no error: the closing line is still printed, with no title and no
    // message in front of it.
    EXPECT_EQ(unknown.out, END);
}

TEST_F(DumpfmtE2E, DeleteRemovesEveryRingFileAndKeepsTheRest)
{
    traceAndStop({"-n", "3", "-l", "4"});
    std::ofstream(daemon.path("/var/log/dumpfmt.dump1")) << "kept\n";
    // The library named with -l does not limit the deletion: the daemon's own files go as well.
    // The dump file shows that other files in the same folder are spared.
    const auto run = dumpfmt({"-d", "-l", "lib1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "") << "-d ends the run at once";
    for (const char* name : {"qotrd", "lib1"}) {
        for (int number = 1; number <= 3; ++number) {
            EXPECT_NE(access(ring(name, number).c_str(), F_OK), 0) << name << number;
        }
    }
    EXPECT_EQ(access(daemon.path("/var/log/dumpfmt.dump1").c_str(), F_OK), 0);
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

class DumpfmtUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(DumpfmtUsage, GoesToStandardErrorWithStatus22)
{
    // An empty root is enough, as the command line is refused before any ring is needed. Its path
    // must still appear in the usage text, which shows that the root prefix is applied there too.
    TempDir root;
    const auto run = DumpfmtRun::run(root.path(), GetParam().args);
    EXPECT_EQ(run.status, 22);
    EXPECT_EQ(run.out, "");
    const std::string program = DUMPFMT_PATH;
    const std::string usage = "\nUsage:     " + program +
                              " [-ald]\n"
                              "Arguments: -l  <name> name of library\n"
                              "           -a  \"all libraries defined in " +
                              root.path() +
                              "/etc/orvatl.conf\" \n"
                              "           -d  \"delete all logfiles in " +
                              root.path() +
                              "/var/log/\" \n"
                              "\nExamples:  " +
                              program + " -l tlibrow4\n           " + program +
                              " -a > trace.out\n"
                              "\nNOTES:     The \"-a\" argument takes precedence over the \"-l\" argument.\n\n";
    // getopt names an unknown option or a missing argument first.
    ASSERT_GE(run.err.size(), usage.size()) << run.err;
    // Comparing the end leaves room for the line getopt may put in front, whose wording is not
    // checked.
    EXPECT_EQ(run.err.substr(run.err.size() - usage.size()), usage);
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores. In the last case the unknown option stands before -d and decides the outcome.
INSTANTIATE_TEST_SUITE_P(CommandLines, DumpfmtUsage,
                         ::testing::Values(UsageCase{"HelpAsked", {"-?"}}, UsageCase{"UnknownOption", {"-x"}},
                                           UsageCase{"LibraryWithoutName", {"-l"}},
                                           UsageCase{"SecondLibrary", {"-l", "a", "-l", "b"}},
                                           UsageCase{"UnknownBeforeDelete", {"-x", "-d"}}),
                         [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

} // namespace
