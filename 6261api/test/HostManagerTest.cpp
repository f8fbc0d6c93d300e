/*
 * Exercises the host table through its public calls and then through the text file behind it. Most
 * tests change a HostManager, read the file back with lines(), and open a second HostManager on
 * the same path to stand for a restart. The fixture supplies the directory, so a test starts
 * without a table unless it writes one first. Two rules run through the expectations: an entry's
 * index is its host id and the top byte of its first counter, and the file is stored before a new
 * host or message id is handed out. A result of 0 from addHost or getHostId means that there is no
 * such host.
 */
#include "HostManager.h"

#include "FileWait.h"
#include "TempDir.h"
#include "UnusableFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// getline drops the line ends, and a newline at the end of the file adds no empty element, so a
// table of 256 terminated lines gives exactly 256 strings.
std::vector<std::string> lines(const std::string& path)
{
    std::istringstream in(readWholeFile(path));
    std::vector<std::string> result;
    std::string line;
    while (std::getline(in, line)) {
        result.push_back(line);
    }
    return result;
}

// The stream is a temporary that closes at the end of the statement, so the content is written out
// before a HostManager opens the path. Content already there is replaced.
void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path) << content;
}

// GoogleTest builds a new fixture object for each test, so dir and the table in it are not shared
// between tests.
class HostManagerTest : public ::testing::Test {
protected:
    std::string path() const { return dir.file("lmclients.txt"); }
    TempDir dir;
};

TEST_F(HostManagerTest, MissingFileIsCreatedWith256FreeLines)
{
    HostManager hosts(path());
    std::vector<std::string> file = lines(path());
    ASSERT_EQ(file.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "0x%x,0x0,0x0,undef", i);
        EXPECT_EQ(file[static_cast<std::size_t>(i)], expected);
    }
    // A literal line beside the formatted ones pins the form: lower-case hex without leading
    // zeros, 31 being 0x1f.
    EXPECT_EQ(file[31], "0x1f,0x0,0x0,undef");
    // Every line carries the name undef at this point, yet looking it up finds nothing: the word
    // marks a free entry and is not a host name.
    EXPECT_EQ(hosts.getHostId("undef"), 0);
}

TEST_F(HostManagerTest, HostsGetIdsFromOneAndCountersFromTheirIndex)
{
    HostManager hosts(path());
    EXPECT_EQ(hosts.addHost("HOSTA"), 1);
    EXPECT_EQ(hosts.addHost("HOSTB"), 2);
    EXPECT_EQ(hosts.getHostId("HOSTA"), 1);
    EXPECT_EQ(hosts.getHostId("HOSTB"), 2);
    EXPECT_EQ(hosts.getHostId("HOSTC"), 0);
    // A new counter is the id shifted left by 24 bits, so host 2 starts at 0x02000000 and the
    // ranges of two hosts stay apart until a counter has run through 24 bits.
    EXPECT_EQ(hosts.getLastMessageId(1), 0x01000000u);
    EXPECT_EQ(hosts.getLastMessageId(2), 0x02000000u);
    // The file is read while hosts still exists, so the entries must have been written by addHost
    // itself and not at destruction.
    std::vector<std::string> file = lines(path());
    EXPECT_EQ(file[1], "0x1,0x1000000,0x0,HOSTA");
    EXPECT_EQ(file[2], "0x2,0x2000000,0x0,HOSTB");
    EXPECT_EQ(file[3], "0x3,0x0,0x0,undef");
}

TEST_F(HostManagerTest, OnlyTheFirstEightCharactersOfANameCount)
{
    HostManager hosts(path());
    EXPECT_EQ(hosts.addHost("LONGHOSTNAME"), 1);
    EXPECT_STREQ(hosts.getEntry(1).name, "LONGHOST");
    EXPECT_EQ(hosts.getHostId("LONGHOST"), 1);
    // The lookup cuts its argument to eight characters just as addHost does, so a different long
    // name with the same start is the same host. The seven-character name below shows that a mere
    // prefix does not match.
    EXPECT_EQ(hosts.getHostId("LONGHOSTOTHER"), 1);
    EXPECT_EQ(hosts.getHostId("LONGHOS"), 0);
}

TEST_F(HostManagerTest, TableHoldsAt255Hosts)
{
    HostManager hosts(path());
    for (int i = 1; i <= 255; ++i) {
        ASSERT_EQ(hosts.addHost(("H" + std::to_string(i)).c_str()), i);
    }
    // Entry 0 is not given to a host, which leaves 255 of the 256 lines. A full table answers 0
    // and must not have stored the name anywhere.
    EXPECT_EQ(hosts.addHost("ONEMORE"), 0);
    EXPECT_EQ(hosts.getHostId("ONEMORE"), 0);
    HostManager reread(path());
    EXPECT_EQ(reread.getHostId("H255"), 255);
    EXPECT_EQ(reread.getLastMessageId(255), 0xFF000000u);
}

// Ids of hosts 128 and up have bit 31 set and must neither turn negative nor
// be cut when written and read back.
TEST_F(HostManagerTest, MessageIdsAreUnsigned32Bit)
{
    {
        HostManager hosts(path());
        for (int i = 1; i <= 130; ++i) {
            ASSERT_EQ(hosts.addHost(("H" + std::to_string(i)).c_str()), i);
        }
        EXPECT_EQ(hosts.getNextMessageId(130), 0x82000001u);
        // Entry 200 was not added as a host, but its counter can still be set. The next id after
        // 0xFFFFFFFF wraps to 0, so here a 0 from getNextMessageId is a real id and not a refusal.
        EXPECT_EQ(hosts.setLastMessageId(200, 0xFFFFFFFFu), 0xFFFFFFFFu);
        EXPECT_EQ(hosts.getNextMessageId(200), 0u);
        EXPECT_EQ(hosts.getNextMessageId(200), 1u);
    }
    // The file holds a block ahead of the ids handed out; a counter near its
    // end stores no more than its end.
    HostManager reread(path());
    // The first id 0x82000001 reserved a block of 0x400 ids, ending at 0x82000400. Host 128 took
    // no id, so its counter comes back as the plain start value.
    EXPECT_EQ(reread.getLastMessageId(130), 0x82000400u);
    EXPECT_EQ(reread.getLastMessageId(128), 0x80000000u);
    EXPECT_EQ(reread.getEntry(200).lastMsgId, 0xFFFFFFFFu);
    EXPECT_EQ(lines(path())[130], "0x82,0x82000400,0x0,H130");
}

TEST_F(HostManagerTest, CountersAndTheirBounds)
{
    HostManager hosts(path());
    // Entry 0 has a counter that moves, as its lastMsgId shows, but getLastMessageId reports 0 for
    // it however many ids were taken.
    EXPECT_EQ(hosts.getLastMessageId(0), 0u);
    EXPECT_EQ(hosts.getNextMessageId(0), 1u);
    EXPECT_EQ(hosts.getNextMessageId(0), 2u);
    EXPECT_EQ(hosts.getLastMessageId(0), 0u);
    EXPECT_EQ(hosts.getEntry(0).lastMsgId, 2u);
    // The indexes run from 0 to 255. Just outside on both sides, and far outside, every call
    // answers 0 instead of touching the array.
    for (int id : {-1, 256, 1000}) {
        EXPECT_EQ(hosts.getLastMessageId(id), 0u) << id;
        EXPECT_EQ(hosts.setLastMessageId(id, 5), 0u) << id;
        EXPECT_EQ(hosts.getNextMessageId(id), 0u) << id;
    }
    EXPECT_EQ(hosts.setLastMessageId(7, 0x07000010u), 0x07000010u);
    EXPECT_EQ(hosts.getLastMessageId(7), 0x07000010u);
    // The id that was set counts as the first of its block, hence the minus 1: 0x07000010 plus
    // 0x3FF is stored as 0x0700040F.
    EXPECT_EQ(HostManager(path()).getLastMessageId(7), 0x07000010u + HostManager::ID_RESERVE - 1);
}

// Names that would break the line format read back as the same host after
// a restart; ordinary names stay as they are in the file.
TEST_F(HostManagerTest, EveryNameReadsBackAsTheSameHost)
{
    struct Case {
        std::string name;
        std::string inFile;
    };
    // The percent sign is escaped too, or a host named %41 would read back as A. The name undef
    // gets its first letter escaped so that it is not taken for a free entry, and the empty name
    // becomes %00 because parseLine refuses an empty name field.
    const std::vector<Case> cases = {
        {"HOSTA", "HOSTA"},
        {"h-1.x_Y", "h-1.x_Y"},
        {"A B", "A%20B"},
        {"HOST1   ", "HOST1%20%20%20"},
        {"A,B", "A%2CB"},
        {"A\nB", "A%0AB"},
        {"A\tB\r", "A%09B%0D"},
        {"50%", "50%25"},
        {"%41", "%2541"},
        {"undef", "%75ndef"},
        {"", "%00"},
        {std::string("\x01\x7F\xFF\x80", 4), "%01%7F%FF%80"},
    };
    {
        HostManager hosts(path());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // Hosts take the lowest free entry, so case i gets id i + 1. The checks below rely on
            // this to find its line.
            ASSERT_EQ(hosts.addHost(cases[i].name.c_str()), static_cast<int>(i + 1)) << cases[i].inFile;
        }
    }
    std::vector<std::string> file = lines(path());
    // Still 256 lines: the newline inside one of the names did not split its entry in two.
    ASSERT_EQ(file.size(), 256u);
    HostManager reread(path());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int id = static_cast<int>(i + 1);
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "0x%x,0x%x,0x0,", id, static_cast<unsigned>(id) << 24);
        EXPECT_EQ(file[i + 1], prefix + cases[i].inFile);
        EXPECT_EQ(reread.getHostId(cases[i].name.c_str()), id) << cases[i].inFile;
    }
    // The next host gets 13 after twelve cases, so the hosts named undef and the empty string were
    // read back as entries in use, not as free ones.
    EXPECT_EQ(reread.addHost("NEXT"), static_cast<int>(cases.size() + 1));
}

TEST_F(HostManagerTest, ReadsAFileWrittenInTheClassicFormat)
{
    std::string content;
    for (int i = 0; i < 256; ++i) {
        char line[64];
        if (i == 3) {
            std::snprintf(line, sizeof line, "0x3,0x3000042,0x17,SYSA\n");
        } else if (i == 200) {
            // The name field is longer than eight characters and has a blank after the eighth; the
            // host is found as HOSTWITH. Its counter has bit 31 set, so it must be parsed as
            // unsigned.
            std::snprintf(line, sizeof line, "0xc8,0xc8000001,0x0,HOSTWITH blank\n");
        } else {
            std::snprintf(line, sizeof line, "0x%x,0x0,0x0,undef\n", i);
        }
        content += line;
    }
    writeFile(path(), content);
    HostManager hosts(path());
    EXPECT_EQ(hosts.getHostId("SYSA"), 3);
    EXPECT_EQ(hosts.getLastMessageId(3), 0x3000042u);
    EXPECT_EQ(hosts.getEntry(3).msgId, 0x17u);
    EXPECT_EQ(hosts.getHostId("HOSTWITH"), 200);
    EXPECT_EQ(hosts.getLastMessageId(200), 0xC8000001u);
    EXPECT_EQ(hosts.addHost("NEW"), 1);
    // Adding NEW rewrote the whole table. The line of SYSA must come through unchanged, with its
    // third field and without a block added to its counter, since no id was taken from it.
    EXPECT_EQ(lines(path())[3], "0x3,0x3000042,0x17,SYSA");
}

TEST_F(HostManagerTest, BadOrMissingLinesBecomeFreeEntries)
{
    std::string content;
    for (int i = 0; i < 10; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "0x%x,0x%x,0x0,H%d\n", i, i << 24, i);
        content += line;
    }
    content.replace(content.find("0x5,"), 4, "zz5,");
    writeFile(path(), content);
    HostManager hosts(path());
    EXPECT_EQ(hosts.getHostId("H4"), 4);
    EXPECT_EQ(hosts.getHostId("H5"), 0);
    EXPECT_EQ(hosts.getHostId("H6"), 6);
    EXPECT_FALSE(hosts.getEntry(5).inUse);
    EXPECT_FALSE(hosts.getEntry(100).inUse);
    // The entry of the bad line is the lowest free one, so it goes to the next host, ahead of the
    // entries from 10 up that had no line at all.
    EXPECT_EQ(hosts.addHost("X"), 5);
}

TEST_F(HostManagerTest, ParseLineRefusesMalformedLines)
{
    // Among these are a counter of 33 bits, which must be refused rather than cut to 32, and index
    // 0x100, one past the last entry 255.
    const char* bad[] = {
        "",
        "0x1,0x0,0x0,",
        "1,0x0,0x0,NAME",
        "0x1,0x0,NAME",
        "0x1;0x0;0x0;NAME",
        "0x,0x0,0x0,NAME",
        "0x1,0x100000000,0x0,NAME",
        "0x100,0x0,0x0,NAME",
        "0xg,0x0,0x0,NAME",
    };
    for (const char* line : bad) {
        hostEntry e{};
        EXPECT_FALSE(HostManager::parseLine(line, e)) << line;
    }
}

// The table is replaced by renaming a complete new file over it: the file
// is a new inode after every change and no new file stays behind.
TEST_F(HostManagerTest, RewritesByRenamingANewFile)
{
    HostManager hosts(path());
    struct stat before, after;
    ASSERT_EQ(stat(path().c_str(), &before), 0);
    ASSERT_EQ(hosts.addHost("HOSTA"), 1);
    ASSERT_EQ(stat(path().c_str(), &after), 0);
    // The old file still exists while the new one is made, so the two cannot share an inode
    // number. Writing in place would keep the number.
    EXPECT_NE(before.st_ino, after.st_ino);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"lmclients.txt"});
}

TEST_F(HostManagerTest, KeepsThePermissionsOfTheTable)
{
    {
        HostManager hosts(path());
    }
    // Since a rewrite puts a new file in place, the mode has to be carried over from the old one;
    // otherwise the first change after a chmod would undo it.
    ASSERT_EQ(chmod(path().c_str(), 0640), 0);
    HostManager hosts(path());
    hosts.addHost("HOSTA");
    struct stat st;
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A symbolic link where the new file is made is not followed: the file it
// points to stays as it was.
TEST_F(HostManagerTest, DoesNotWriteThroughASymbolicLink)
{
    HostManager hosts(path());
    std::string victim = dir.file("victim");
    writeFile(victim, "keep me\n");
    // This is the name the rewrite uses for its new file, the table's path with .new. and the
    // process id. If that naming changes, the link no longer stands in the way and the test proves
    // nothing.
    std::string newFile = path() + ".new." + std::to_string(getpid());
    ASSERT_EQ(symlink(victim.c_str(), newFile.c_str()), 0);
    EXPECT_EQ(hosts.addHost("HOSTA"), 1);
    EXPECT_EQ(readWholeFile(victim), "keep me\n");
    EXPECT_EQ(HostManager(path()).getHostId("HOSTA"), 1);
    struct stat st;
    // lstat looks at the link itself, so its failure means that the name is gone, not merely that
    // the target is.
    EXPECT_NE(lstat(newFile.c_str(), &st), 0);
}

TEST_F(HostManagerTest, FailedRewriteHandsOutNoIdUntilARewriteSucceeds)
{
    std::string sub = dir.file("sub");
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    std::string file = sub + "/lmclients.txt";
    HostManager hosts(file);
    ASSERT_EQ(hosts.addHost("HOSTA"), 1);
    const std::uint32_t counter = hosts.getLastMessageId(1);
    // Removing the folder as well as the file makes the next rewrite fail, because no new file can
    // be created there.
    ASSERT_EQ(unlink(file.c_str()), 0);
    ASSERT_EQ(rmdir(sub.c_str()), 0);

    EXPECT_EQ(hosts.addHost("HOSTB"), 0);
    EXPECT_EQ(hosts.getHostId("HOSTB"), 0);
    EXPECT_FALSE(hosts.getEntry(2).inUse) << "the unstored entry is free again";
    // HOSTA has taken no id yet, so no block is reserved and the first id needs a write. When that
    // fails the answer is 0 and the counter stays, so no id is skipped or given out unstored.
    EXPECT_EQ(hosts.getNextMessageId(1), 0u);
    EXPECT_EQ(hosts.getLastMessageId(1), counter);
    EXPECT_EQ(hosts.setLastMessageId(1, counter + 16), 0u);
    EXPECT_EQ(hosts.getLastMessageId(1), counter);
    EXPECT_EQ(hosts.getNextMessageId(0), 0u);
    // The flag is static, so it tells of the last write of the class and not of this one table.
    EXPECT_TRUE(HostManager::lastWriteFailed());

    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    EXPECT_EQ(hosts.getNextMessageId(1), counter + 1) << "the id that could not be stored comes now, once";
    EXPECT_FALSE(HostManager::lastWriteFailed());
    EXPECT_EQ(HostManager(file).getLastMessageId(1), counter + HostManager::ID_RESERVE)
        << "the stored block covers the id";
    EXPECT_EQ(hosts.addHost("HOSTB"), 2);
}

// A block is ID_RESERVE ids, 0x400 here. The first id 0x01000001 stores 0x01000400, the following
// 1023 ids cost no write, and 0x01000401 stores 0x01000800. A restart goes on at 0x01000801,
// giving up the unused rest of the block so that no id comes twice.
TEST_F(HostManagerTest, IdsGoOutOfAStoredBlockAndARestartNeverReusesOne)
{
    HostManager hosts(path());
    ASSERT_EQ(hosts.addHost("HOSTA"), 1);
    std::uint32_t last = hosts.getNextMessageId(1);
    EXPECT_EQ(last, 0x01000001u);
    const std::vector<std::string> written = lines(path());
    EXPECT_EQ(written[1], "0x1,0x1000400,0x0,HOSTA") << "a block of ids from the first one";
    // The loop starts at 1 because one id of the block is already taken.
    for (std::uint32_t i = 1; i < HostManager::ID_RESERVE; ++i) {
        last = hosts.getNextMessageId(1);
    }
    EXPECT_EQ(last, 0x01000400u);
    EXPECT_EQ(lines(path()), written) << "no rewrite for the ids inside the block";
    // Past the block: the next block is stored before the id goes out.
    EXPECT_EQ(hosts.getNextMessageId(1), 0x01000401u);
    EXPECT_EQ(lines(path())[1], "0x1,0x1000800,0x0,HOSTA");
    // A crash loses the memory, not the stored block: a new table goes on
    // above every id handed out.
    HostManager restarted(path());
    EXPECT_EQ(restarted.getNextMessageId(1), 0x01000801u);
}

TEST_F(HostManagerTest, StartUpCheckNamesWhatMakesATableUnusable)
{
    // An empty string means that the table can be used; otherwise the result is the reason as
    // text.
    EXPECT_EQ(HostManager::checkFile(dir.file("absent.txt")), "") << "a missing file in a writable folder";
    writeFile(dir.file("regular.txt"), "");
    EXPECT_EQ(HostManager::checkFile(dir.file("regular.txt")), "");
    int n = 0;
    for (const UnusableFile& u : unusableFiles()) {
        // Each kind gets its own path, so what make leaves behind for one cannot disturb the next.
        const std::string p = dir.file("table" + std::to_string(n++));
        u.make(p);
        EXPECT_EQ(HostManager::checkFile(p), u.reason) << u.kind;
    }
    EXPECT_EQ(HostManager::checkFile(dir.file("missing/lmclients.txt")),
              "cannot write to its folder " + dir.file("missing") + ": No such file or directory");
}

} // namespace
