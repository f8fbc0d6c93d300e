/*
 * Drives the process-wide Trace object against files in a temporary directory made anew for each
 * test. start sets the file name, write formats a line and looks at the path again before
 * appending it, and stop keeps the name, so a later write still works. Because the one object
 * outlives the tests, the fixture has to put its name and size limit back.
 */
#include "Trace.h"

#include "UnusableFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A missing file reads as an empty string, so use exists to tell the two apart.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "tracetest.XXXXXX";
        // mkdtemp replaces the X characters in place and needs a writable, terminated buffer.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr) << pattern;
        dir = buf.data();
        path = dir + "/trace.log";
        trace = Trace::getInstance();
        trace->start(path.c_str());
    }

    void TearDown() override
    {
        trace->stop();
        // stop alone would leave the file name set, so a null name is needed to keep later writes
        // away from the removed directory.
        trace->start(nullptr);
        trace->setMaxFileSize(Trace::DEFAULT_MAX_FILE_SIZE);
        std::filesystem::remove_all(dir);
    }

    std::string dir;
    std::string path;
    Trace* trace = nullptr;
};

TEST_F(TraceTest, OneProcessWideInstanceWithTheDefaultLimit)
{
    EXPECT_EQ(Trace::getInstance(), trace);
    EXPECT_EQ(trace->getMaxFileSize(), 1024000000L);
}

TEST_F(TraceTest, LineCarriesPidDateAndTimeBeforeTheMessage)
{
    trace->write("[C-API]: error %d - %s", 111, "Connection refused");
    char pid[16];
    std::snprintf(pid, sizeof pid, "%06d", static_cast<int>(getpid()));
    // regex_match covers the whole file, so one line and nothing more may be there. The month part
    // refuses 00, which a zero-based month would give in January.
    std::regex line(std::string("^") + pid +
                    R"(\|\d{4}-(0[1-9]|1[0-2])-\d\d \d\d:\d\d:\d\d\|\[C-API\]: error 111 - Connection refused\n$)");
    std::string text = readFile(path);
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST_F(TraceTest, EveryLineReopensTheFileByName)
{
    trace->write("%s", "first");
    std::string moved = dir + "/trace.old";
    ASSERT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
    // An open descriptor follows the renamed file, so the writer has to notice that the path no
    // longer leads to it and create a new file.
    trace->write("%s", "second");
    trace->write("%s", "third");

    EXPECT_NE(readFile(moved).find("|first\n"), std::string::npos);
    std::string now = readFile(path);
    EXPECT_EQ(now.find("first"), std::string::npos) << now;
    EXPECT_NE(now.find("|second\n"), std::string::npos) << now;
    EXPECT_NE(now.find("|third\n"), std::string::npos) << now;
}

TEST_F(TraceTest, StopKeepsTheFileName)
{
    trace->stop();
    trace->write("%s", "after stop");
    EXPECT_NE(readFile(path).find("|after stop\n"), std::string::npos);
}

TEST_F(TraceTest, NothingIsWrittenWithoutAFileName)
{
    trace->start(nullptr);
    trace->write("%s", "lost");
    // Also shows that start in SetUp creates no file by itself.
    EXPECT_FALSE(exists(path));
}

TEST_F(TraceTest, FileLargerThanTheLimitIsEmptiedFirst)
{
    struct Case {
        long limit;
        size_t existing;
        bool emptied;
    };
    // The file is emptied when larger than the limit, not when equal: 101 against 100 is cut, 100
    // is kept. Limits of 0 and -1 switch the check off.
    for (const Case& c : std::vector<Case>{
             {100, 101, true}, {100, 100, false}, {100, 99, false}, {0, 5000, false}, {-1, 5000, false}}) {
        trace->setMaxFileSize(c.limit);
        std::string old(c.existing, 'o');
        writeFile(path, old);
        trace->write("%s", "line");
        std::string text = readFile(path);
        EXPECT_EQ(text.compare(0, old.size(), old) == 0, !c.emptied) << "limit " << c.limit << " size " << c.existing;
        EXPECT_NE(text.find("|line\n"), std::string::npos);
        EXPECT_EQ(text.size() < old.size(), c.emptied) << "limit " << c.limit << " size " << c.existing;
    }
}

TEST_F(TraceTest, SymlinkAtTheTracePathIsNotFollowed)
{
    std::string target = dir + "/target";
    writeFile(target, "precious\n");
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    trace->write("%s", "redirected");
    EXPECT_EQ(readFile(target), "precious\n");
}

TEST_F(TraceTest, OnlyARegularFileIsWrittenAndAnythingElseIsNamed)
{
    EXPECT_EQ(trace->probe(), "") << "a missing file is created";
    int n = 0;
    for (const UnusableFile& u : unusableFiles()) {
        const std::string p = dir + "/case" + std::to_string(n++);
        u.make(p);
        trace->start(p.c_str());
        EXPECT_EQ(trace->probe(), u.reason) << u.kind;
        // A FIFO must neither block the writer nor receive the line.
        trace->write("%s", "line");
    }
    trace->start((dir + "/missing/trace.log").c_str());
    EXPECT_EQ(trace->probe(), std::strerror(ENOENT));
}

TEST_F(TraceTest, FifoWithAReaderGetsNoLine)
{
    const std::string p = dir + "/fifo";
    ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open without waiting for a writer. With a reader present, a
    // non-blocking open for writing would succeed, so the check of the file type has to keep the
    // line out.
    const int reader = open(p.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    trace->start(p.c_str());
    EXPECT_EQ(trace->probe(), "it is not a regular file");
    trace->write("%s", "line");
    char byte;
    // 0 means an empty FIFO with no writer; one still open for writing would give -1.
    EXPECT_EQ(read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
    close(reader);
}

TEST_F(TraceTest, WriteLeavesErrnoAlone)
{
    errno = ECONNREFUSED;
    trace->write("%s", "written");
    EXPECT_EQ(errno, ECONNREFUSED);

    trace->start((dir + "/missing/trace.log").c_str());
    errno = ETIMEDOUT;
    trace->write("%s", "cannot open");
    EXPECT_EQ(errno, ETIMEDOUT);
}

TEST_F(TraceTest, NewFileIsCreatedWithMode0644)
{
    // With the mask cleared the mode given at creation shows unfiltered; it is put back at once
    // because it is process-wide.
    mode_t old = umask(0);
    trace->write("%s", "mode");
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The file is not opened and closed for every line: it stays open, and
// only a look at its path tells whether it is still the one to write.
TEST_F(TraceTest, FileStaysOpenBetweenLines)
{
    trace->write("%s", "first");
    trace->write("%s", "second");
    int open = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(fd.path(), ec) == path) {
            ++open;
        }
    }
    // 1 rules out both a file closed after the line and a second descriptor opened for the next
    // one.
    EXPECT_EQ(open, 1);
    trace->stop();
    EXPECT_NE(readFile(path).find("|second\n"), std::string::npos);
}

} // namespace
