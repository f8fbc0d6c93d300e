// Trace ring files: creation, the ring of one file, the rollover over
// several, writers in several processes, restart of invalid headers,
// growth, and cut lines.
#include "TraceRing.h"

#include "RingFile.h"
#include "Subreaper.h"
#include "TempDir.h"
#include "TextCopy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class TraceRingTest : public ::testing::Test {
protected:
    TraceRingTest() { std::strcpy(target.name, "lib1"); }

    // The ring puts the file name directly behind this path, so the slash at the end is required.
    std::string dirPath() const { return dir.path() + "/"; }

    // The file number follows the target's name directly, so file 1 of "lib1" is lib11_atl.log.
    // The result is a snapshot: a test that writes more lines has to read again. A missing file
    // fails the test but yields an empty RingFile, so the caller can go on.
    RingFile file(int number) const
    {
        auto ring = RingFile::read(dir.path() + "/lib1" + std::to_string(number) + "_atl.log");
        EXPECT_TRUE(ring.has_value()) << "file " << number;
        return ring.value_or(RingFile{});
    }

    // Writes "line from" to "line to", both included. It returns void because ASSERT needs that; a
    // failure ends this helper but not the test that called it.
    void writeLines(TraceRing& ring, int from, int to)
    {
        for (int i = from; i <= to; ++i) {
            ASSERT_EQ(ring.WriteTrace(target, ("line " + std::to_string(i)).c_str()), 0);
        }
    }

    TempDir dir;
    Library target{};
};

TEST_F(TraceRingTest, FirstLineCreatesTheFileWithItsHeader)
{
    TraceRing ring(dirPath(), 3, 1);
    writeLines(ring, 1, 1);
    const RingFile one = file(1);
    EXPECT_STREQ(one.header.name, "lib1");
    EXPECT_EQ(one.header.count, 1u);
    EXPECT_EQ(one.header.nextIndex, 1u);
    EXPECT_EQ(one.header.capacity, 3u);
    EXPECT_EQ(one.header.recordSize, 140u);
    EXPECT_NE(one.header.createdSeconds, 0u);
    // The file holds just the slots written so far and is not filled up to its capacity in
    // advance.
    ASSERT_EQ(one.slots.size(), 1u);
    EXPECT_STREQ(one.slots[0].text, "line 1");
    EXPECT_NE(one.slots[0].seconds, 0u);
    // The target remembers the number of its current file, where its next line starts.
    EXPECT_EQ(target.traceFile, 1);
    struct stat status;
    ASSERT_EQ(stat((dirPath() + "lib11_atl.log").c_str(), &status), 0);
    // The mask leaves the permission bits and drops the file type.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(TraceRingTest, OneFileIsARing)
{
    TraceRing ring(dirPath(), 3, 1);
    writeLines(ring, 1, 4);
    const RingFile one = file(1);
    EXPECT_EQ(one.header.count, 3u);
    EXPECT_EQ(one.header.nextIndex, 1u);
    EXPECT_EQ(one.texts(), (std::vector<std::string>{"line 4", "line 2", "line 3"}));
}

TEST_F(TraceRingTest, TwoFilesRollOver)
{
    TraceRing ring(dirPath(), 3, 2);
    writeLines(ring, 1, 3);
    RingFile one = file(1);
    EXPECT_EQ(one.header.count, 2u);
    EXPECT_EQ(one.texts(), (std::vector<std::string>{"line 1", "line 2"}));
    RingFile two = file(2);
    EXPECT_EQ(two.header.count, 1u);
    EXPECT_EQ(two.texts(), (std::vector<std::string>{"line 3"}));
    EXPECT_EQ(target.traceFile, 2);

    writeLines(ring, 4, 5);
    two = file(2);
    EXPECT_EQ(two.header.count, 2u);
    EXPECT_EQ(two.texts(), (std::vector<std::string>{"line 3", "line 4"}));
    // Back to file 1, which starts afresh.
    one = file(1);
    EXPECT_EQ(one.header.count, 1u);
    EXPECT_EQ(one.header.nextIndex, 1u);
    EXPECT_EQ(one.texts(), (std::vector<std::string>{"line 5"}));
    EXPECT_EQ(target.traceFile, 1);
}

TEST_F(TraceRingTest, SingleRecordFilesHandOverOncePerLine)
{
    TraceRing ring(dirPath(), 1, 2);
    // Each line fills its file and moves on; it is written in the next
    // file, which starts afresh, instead of being passed on again.
    writeLines(ring, 1, 3);
    EXPECT_EQ(file(1).texts(), (std::vector<std::string>{"line 2"}));
    EXPECT_EQ(file(2).texts(), (std::vector<std::string>{"line 3"}));
    EXPECT_EQ(target.traceFile, 2);
}

TEST_F(TraceRingTest, WriterBehindAHandOverKeepsTheFileMovedOnTo)
{
    TraceRing ring(dirPath(), 3, 2);
    writeLines(ring, 1, 2);
    // A sender child forked now still believes file 1 is current.
    Library behind = target;
    writeLines(ring, 3, 3);
    ASSERT_EQ(target.traceFile, 2);
    ASSERT_EQ(ring.WriteTrace(behind, "line 4"), 0);
    EXPECT_EQ(behind.traceFile, 2);
    EXPECT_EQ(file(2).texts(), (std::vector<std::string>{"line 3", "line 4"}));
    EXPECT_EQ(file(1).texts(), (std::vector<std::string>{"line 1", "line 2"}));
}

TEST_F(TraceRingTest, ReaderLockingTheFileCannotHoldUpAWriter)
{
    TraceRing ring(dirPath(), 3, 1);
    writeLines(ring, 1, 1);
    // Anyone may read the rings; a lock a reader takes must not stop the
    // daemon's tracing.
    const int reader = open((dirPath() + "lib11_atl.log").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    // flock grants an exclusive lock even on a descriptor opened for reading, so read permission
    // is enough to take one.
    ASSERT_EQ(flock(reader, LOCK_EX), 0);
    // The write runs in a child so that a blocked writer becomes a failed test after ten seconds,
    // not a hung one.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        _exit(ring.WriteTrace(target, "line 2") == 0 ? 0 : 1);
    }
    const std::optional<int> status = Subreaper::waitFor(pid, std::chrono::seconds(10));
    // No status means the child is still waiting. It is killed and then waited for again so that
    // it does not linger; status stays empty, and the assertion below fails.
    if (!status) {
        kill(pid, SIGKILL);
        Subreaper::waitFor(pid, std::chrono::seconds(10));
    }
    close(reader);
    ASSERT_EQ(status, std::optional<int>(0)) << "the writer waited for the reader's lock";
    EXPECT_EQ(file(1).texts(), (std::vector<std::string>{"line 1", "line 2"}));
}

TEST_F(TraceRingTest, WritersInSeveralProcessesLoseNoLine)
{
    constexpr int WRITERS = 4;
    constexpr int LINES = 250;
    // Room for 1001 records against 1000 lines, so nothing is overwritten and a missing line can
    // only have been lost by a writer. The ring exists before the forks, so all the writers share
    // it.
    TraceRing ring(dirPath(), WRITERS * LINES + 1, 1);
    std::vector<pid_t> children;
    for (int writer = 0; writer < WRITERS; ++writer) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < LINES; ++i) {
                const std::string line = "writer " + std::to_string(writer) + " line " + std::to_string(i);
                // Adds 1 for each failed write; the child reports the total as its exit status,
                // since its own test results would not reach the parent.
                failures += ring.WriteTrace(target, line.c_str()) != 0;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const RingFile one = file(1);
    EXPECT_EQ(one.header.count, static_cast<std::uint32_t>(WRITERS * LINES));
    // The processes interleave in an unknown order, so the texts are compared as a set. A set
    // hides duplicates, but the count of exactly 1000 checked above leaves no room for them.
    std::set<std::string> expected;
    for (int writer = 0; writer < WRITERS; ++writer) {
        for (int i = 0; i < LINES; ++i) {
            expected.insert("writer " + std::to_string(writer) + " line " + std::to_string(i));
        }
    }
    const std::vector<std::string> texts = one.texts();
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()), expected);
}

// Header fields to plant in file 1 before the ring opens it. headerName is the target's name
// stored in the file, and shortHeader writes just the first 20 bytes of the header.
struct InvalidHeaderCase {
    const char* name;
    const char* headerName;
    std::uint32_t count;
    std::uint32_t capacity;
    std::uint32_t recordSize;
    std::uint32_t nextIndex;
    bool shortHeader;
};

// Combines the folder and helpers of TraceRingTest with a parameter; TestWithParam would bring in
// a second test base class.
class InvalidHeaderTest : public TraceRingTest, public ::testing::WithParamInterface<InvalidHeaderCase> {};

TEST_P(InvalidHeaderTest, FileIsRestarted)
{
    const auto& param = GetParam();
    LogFileHeader header{};
    CopyCut(header.name, sizeof header.name, param.headerName);
    header.count = param.count;
    header.capacity = param.capacity;
    header.recordSize = param.recordSize;
    header.nextIndex = param.nextIndex;
    const int fd = open((dirPath() + "lib11_atl.log").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::size_t size = param.shortHeader ? 20 : sizeof header;
    ASSERT_EQ(write(fd, &header, size), static_cast<ssize_t>(size));
    // 500 bytes are more than three records of 140, so if the old file were not truncated, its
    // size would give it away.
    const char tail[500] = "stale records";
    ASSERT_EQ(write(fd, tail, sizeof tail), static_cast<ssize_t>(sizeof tail));
    close(fd);

    TraceRing ring(dirPath(), 3, 1);
    writeLines(ring, 1, 1);
    const RingFile one = file(1);
    EXPECT_STREQ(one.header.name, "lib1");
    EXPECT_EQ(one.header.count, 1u);
    EXPECT_EQ(one.header.capacity, 3u);
    EXPECT_EQ(one.header.recordSize, 140u);
    // The offset of record 1 is also the end of record 0.
    EXPECT_EQ(one.size, LOG_RECORD_OFFSET(1)); // truncated, then one record
    EXPECT_EQ(one.texts(), (std::vector<std::string>{"line 1"}));
}

// The ring under test has 3 records per file of 140 bytes each, for "lib1". The rows depart from
// that in one respect at a time: a capacity of 4 exceeds the ring's 3, a count of 4 exceeds the
// capacity, and a next index of 3 lies outside 0 to 2.
INSTANTIATE_TEST_SUITE_P(Headers, InvalidHeaderTest,
                         ::testing::Values(InvalidHeaderCase{"OtherTarget", "lib2", 1, 3, 140, 1, false},
                                           InvalidHeaderCase{"CapacityAboveRecords", "lib1", 1, 4, 140, 1, false},
                                           InvalidHeaderCase{"OtherRecordSize", "lib1", 1, 3, 132, 1, false},
                                           InvalidHeaderCase{"CountAboveCapacity", "lib1", 4, 3, 140, 1, false},
                                           InvalidHeaderCase{"NextIndexOutside", "lib1", 1, 3, 140, 3, false},
                                           InvalidHeaderCase{"ZeroCapacity", "lib1", 0, 0, 140, 0, false},
                                           InvalidHeaderCase{"ShortHeader", "lib1", 1, 3, 140, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TraceRingTest, MoreRecordsPerFileLetsExistingFilesGrow)
{
    {
        TraceRing small(dirPath(), 3, 1);
        writeLines(small, 1, 4);
    }
    TraceRing larger(dirPath(), 5, 1);
    writeLines(larger, 5, 6);
    const RingFile one = file(1);
    EXPECT_EQ(one.header.capacity, 5u);
    EXPECT_EQ(one.header.count, 5u);
    EXPECT_EQ(one.header.nextIndex, 3u);
    EXPECT_EQ(one.texts(), (std::vector<std::string>{"line 4", "line 5", "line 6"}));
}

TEST_F(TraceRingTest, LongLinesKeepTheirFirst131Characters)
{
    TraceRing ring(dirPath(), 3, 1);
    const std::string text(200, 'x');
    ASSERT_EQ(ring.WriteTrace(target, text.c_str()), 0);
    const RingFile one = file(1);
    // 131 characters and the closing zero fill the text field. The rest of the line is dropped
    // without an error, as the result 0 above shows.
    EXPECT_EQ(std::string(one.slots[0].text), std::string(131, 'x'));
    EXPECT_EQ(one.slots[0].text[131], '\0');
}

TEST_F(TraceRingTest, SymbolicLinkIsNotFollowed)
{
    const std::string victim = dir.file("victim");
    ASSERT_EQ(symlink(victim.c_str(), (dirPath() + "lib11_atl.log").c_str()), 0);
    TraceRing ring(dirPath(), 3, 1);
    // The link makes the write fail as a whole. access() follows links, so its failure below shows
    // that the file behind the link was not created.
    EXPECT_EQ(ring.WriteTrace(target, "line"), -1);
    EXPECT_NE(access(victim.c_str(), F_OK), 0);
}

TEST_F(TraceRingTest, MissingFolderFails)
{
    TraceRing ring(dir.path() + "/absent/", 3, 1);
    // The ring creates its files but not their folder; the caller learns of it from -1.
    EXPECT_EQ(ring.WriteTrace(target, "line"), -1);
}

} // namespace
