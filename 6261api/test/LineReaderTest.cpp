/*
 * Checks how LineReader cuts a file into lines, limits their length and reports failures. A caller
 * repeats next() until it returns false and then asks error(), because false alone does not tell
 * the end of the file from a failed read.
 */
#include "LineReader.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct Line {
    std::string text;
    bool tooLong;
    bool operator==(const Line& o) const { return text == o.text && tooLong == o.tooLong; }
};

// gtest prints a Line with this when two lists differ. It has to stay in the namespace of Line to
// be found.
std::ostream& operator<<(std::ostream& out, const Line& l)
{
    return out << '"' << l.text << '"' << (l.tooLong ? " (too long)" : "");
}

std::vector<Line> readAll(const std::string& path, std::size_t limit)
{
    LineReader reader(path, limit);
    std::vector<Line> lines;
    Line l;
    while (reader.next(l.text, l.tooLong)) {
        lines.push_back(l);
        // A line that is too long still counts as one, since its rest is skipped and not returned
        // as further lines.
        EXPECT_EQ(reader.lineNumber(), static_cast<int>(lines.size()));
    }
    EXPECT_EQ(reader.error(), 0);
    return lines;
}

// The descriptor flags of the open file whose path is path, from /proc.
int flagsOfOpenFile(const std::string& path)
{
    DIR* fds = opendir("/proc/self/fd");
    int flags = -1;
    for (struct dirent* e; fds != nullptr && (e = readdir(fds)) != nullptr;) {
        char target[4096] = "";
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        // readlink writes no closing NUL. The zeroed buffer and the byte held back supply it.
        // Entries that are not links, such as "..", fail here and never reach stoi.
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && path == target) {
            flags = fcntl(std::stoi(e->d_name), F_GETFD);
        }
    }
    if (fds != nullptr) {
        closedir(fds);
    }
    return flags;
}

TEST(LineReaderTest, LinesUpToTheLimitAndLongerOnesFlaggedWhole)
{
    TempDir dir;
    const std::string path = dir.file("text");
    // With a limit of 4, "abcd" just fits and "abcde" comes back as "abcd" with the flag set. The
    // last line counts although no newline ends it.
    writeFile(path, "abcd\n\nabcde\nabcdefghij\r\nlast");
    const std::vector<Line> expected = {{"abcd", false}, {"", false}, {"abcd", true}, {"abcd", true}, {"last", false}};
    EXPECT_EQ(readAll(path, 4), expected);
}

TEST(LineReaderTest, EmptyFileHasNoLines)
{
    TempDir dir;
    writeFile(dir.file("empty"), "");
    EXPECT_TRUE(readAll(dir.file("empty"), 10).empty());
}

TEST(LineReaderTest, FailuresCarryTheirErrno)
{
    TempDir dir;
    LineReader absent(dir.file("absent"), 10);
    EXPECT_FALSE(absent.isOpen());
    EXPECT_EQ(absent.error(), ENOENT);

    // Linux lets a directory be opened for reading and fails on the read, so the error is looked
    // for after next().
    LineReader directory(dir.path(), 10);
    std::string line;
    bool tooLong = false;
    EXPECT_FALSE(directory.next(line, tooLong));
    EXPECT_EQ(directory.error(), EISDIR);
}

TEST(LineReaderTest, FileIsOpenedCloseOnExec)
{
    TempDir dir;
    const std::string path = dir.file("text");
    writeFile(path, "x\n");
    LineReader reader(path, 10);
    ASSERT_TRUE(reader.isOpen());
    const int flags = flagsOfOpenFile(path);
    // -1 means the file was not found among the open ones. It has all bits set, so without this
    // check it would pass the test for FD_CLOEXEC.
    ASSERT_GE(flags, 0);
    EXPECT_NE(flags & FD_CLOEXEC, 0);
}

} // namespace
