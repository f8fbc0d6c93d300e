// The state dump into the "qotrd" trace, the dump files written by the
// trace formatter (a stand-in script here), and the error block of a
// rejected order.
#include "StateDump.h"
#include "BadInitialStatus.h"

#include "RingFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class StateDumpTest : public ::testing::Test {
protected:
    StateDumpTest()
    {
        // Parents come before their children, since mkdir makes one level at a time: /var must
        // exist before /var/log.
        for (const char* folder : {"/etc", "/var", "/var/log", "/bin"}) {
            mkdir((dir.path() + folder).c_str(), 0755);
        }
        std::strcpy(library.name, "lib1");
        // The lock and the three lsn bytes get distinct values so that the dump and the error
        // block can be checked for them.
        library.lock = 0x1234;
        library.lsn[0] = 0x01;
        library.lsn[1] = 0x02;
        library.lsn[2] = 0x03;
        state.libraries = &library;
    }

    // The records here belong to the test, not to the state.
    ~StateDumpTest() override
    {
        // library is declared after state and so is destroyed first; without this the state's own
        // teardown would meet pointers to records that are gone.
        state.libraries = nullptr;
        state.openInstances = nullptr;
    }

    // The whole text of the first "qotrd" file, in which the tests search for fragments.
    std::string qotrdTrace() const { return RingFile::joined(state.ring.filePath("qotrd", 1)); }

    // A formatter that shows how it was started.
    void installFormatter()
    {
        // The script prints its argument count and its arguments. The stream is a temporary,
        // closed at the end of this statement; a script still open for writing could not be
        // executed.
        std::ofstream(state.paths.dumpfmt) << "#!/bin/sh\necho \"formatter $#: $*\"\n";
        chmod(state.paths.dumpfmt.c_str(), 0755);
    }

    // dir comes before state because the state's paths are built below it, and it is removed last,
    // after the state has gone.
    TempDir dir;
    DaemonState state{DaemonOptions{}, DaemonPaths::under(dir.path())};
    Library library{};
};

TEST_F(StateDumpTest, EmptyLibrary)
{
    // The timer serves two checks: it appears in the timer list, and its record is the one
    // allocation behind "Malloc count 1".
    state.timers.StartTimer(TimerOwner::of(library), TIMER_RESPONSE, 240);
    DumpState(state);
    const std::string trace = qotrdTrace();
    EXPECT_NE(trace.find("ShowTimers: reason 42, duration 240, time "), std::string::npos) << trace;
    EXPECT_NE(trace.find("Malloc count 1, Open count 0"), std::string::npos) << trace;
    EXPECT_NE(trace.find("LIBRARY              lib1 ----------------------------"), std::string::npos) << trace;
    // The three lsn bytes 01 02 03 are joined into one hexadecimal number and printed without the
    // leading zero, hence 10203.
    EXPECT_NE(trace.find("\tlock [1234], current 00000000 seqno 10203"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\tdevices: none"), std::string::npos);
    EXPECT_NE(trace.find("\tlibrary commands: none"), std::string::npos);
    EXPECT_NE(trace.find("\tuser commands: none"), std::string::npos);
    // Unlike the lists of a library, which print "none", the section of open instances is left out
    // when there are none.
    EXPECT_EQ(trace.find("OPEN INSTANCES:"), std::string::npos);
}

TEST_F(StateDumpTest, DevicesCommandsRequestsAndInstances)
{
    DeviceEntry device{};
    device.cuid = 2;
    device.dev = 5;
    device.deviceNumber = 0x1A5;
    library.devices = &device;
    LibraryCommand command{};
    command.length = 33;
    command.hid = 0xABCD;
    // Byte 15 of a command's frame is what the dump prints as its type, in hexadecimal.
    command.frame[15] = 0x31;
    library.queue = &command;
    UserCommand request{};
    request.hid = 0x42;
    request.cuid = 2;
    request.dev = 5;
    request.frame[15] = 0x38;
    library.userCommands = &request;
    EventWait event{};
    event.marker = 3244;
    OpenInstanceEntry instance{};
    instance.ld = 7;
    instance.clientPid = 0x99;
    instance.library = &library;
    instance.events = &event;
    state.openInstances = &instance;
    // The open count is a field of its own and is not derived from the list of instances, so the
    // test sets both.
    state.openCount = 1;

    DumpState(state);
    const std::string trace = qotrdTrace();
    // Addresses differ from run to run, so the searched fragments stop at "ADDR(" and resume after
    // the closing bracket. The malloc count is 0 because these records live on the stack and never
    // came from the allocator.
    EXPECT_NE(trace.find("\tdevices:\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\t\tCUID(2) DEV(5), device number 1A5"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\t\tSIZE(33) HID(0000ABCD), ADDR("), std::string::npos) << trace;
    EXPECT_NE(trace.find("), type 31"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\t\tHID(00000042), CUID(2) DEV(5) ADDR("), std::string::npos) << trace;
    EXPECT_NE(trace.find("), type 38"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Malloc count 0, Open count 1"), std::string::npos) << trace;
    EXPECT_NE(trace.find("OPEN INSTANCES:"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\tLD(7) PID(0099), library lib1, instance "), std::string::npos) << trace;
    EXPECT_NE(trace.find("\t\tevent 3244, ADDR("), std::string::npos) << trace;
}

TEST_F(StateDumpTest, DumpTracesRunsTheFormatterIntoThreeFilesInTurn)
{
    installFormatter();
    // Four rounds over three files use the numbers 1, 2, 3 and 1 again, which leaves the counter
    // at 2 for the next dump.
    for (int round = 1; round <= 4; ++round) {
        ASSERT_EQ(DumpTraces(state), 0);
    }
    const std::string first = state.paths.logDir + "dumpfmt.dump1";
    std::ifstream dump(first);
    std::string line;
    std::getline(dump, line);
    // No shell between: the formatter gets exactly one argument.
    EXPECT_EQ(line, "formatter 1: -a");
    for (int n = 2; n <= 3; ++n) {
        EXPECT_EQ(access((state.paths.logDir + "dumpfmt.dump" + std::to_string(n)).c_str(), F_OK), 0) << n;
    }
    EXPECT_NE(access((state.paths.logDir + "dumpfmt.dump4").c_str(), F_OK), 0);
    EXPECT_EQ(state.dumpCounter, 2);
    const std::string trace = qotrdTrace();
    EXPECT_NE(trace.find("Dumping log files to " + first), std::string::npos) << trace;
    // DumpTraces also writes the state dump into the trace, so the library's heading shows up
    // there.
    EXPECT_NE(trace.find("LIBRARY              lib1"), std::string::npos);
}

TEST_F(StateDumpTest, DumpFileIsNotReachedThroughALink)
{
    installFormatter();
    const std::string victim = dir.file("victim");
    // The link points to a file that does not exist; had the dump been opened through it, the file
    // would have been created.
    ASSERT_EQ(symlink(victim.c_str(), (state.paths.logDir + "dumpfmt.dump1").c_str()), 0);
    // A formatter that could not be started is not an error of DumpTraces: it still returns 0, and
    // the child's status is found in the trace alone.
    EXPECT_EQ(DumpTraces(state), 0);
    EXPECT_NE(access(victim.c_str(), F_OK), 0);
    EXPECT_NE(qotrdTrace().find("ended with status 126"), std::string::npos) << qotrdTrace();
}

TEST_F(StateDumpTest, MissingFormatterIsTraced)
{
    EXPECT_EQ(DumpTraces(state), 0);
    EXPECT_NE(qotrdTrace().find("dumpfmt ended with status 127"), std::string::npos) << qotrdTrace();
    // The counter moves on even after a failed run, so the next dump goes to file 2.
    EXPECT_EQ(state.dumpCounter, 2);
}

TEST_F(StateDumpTest, BadInitialStatusBuildsTheErrorBlock)
{
    library.lmCodeLevel = 0x17;
    std::uint8_t frame[INITIAL_STATUS_END] = {};
    // Bytes 20 to 23 are the HID, high byte first, which the trace line shows as 00001234.
    frame[20] = 0x00;
    frame[21] = 0x00;
    frame[22] = 0x12;
    frame[23] = 0x34;
    frame[36] = 0x6A;
    frame[37] = 0x05;
    // Ten consecutive values, A0 to A9, reveal any shift or gap when they are copied into the
    // sense bytes.
    for (int i = 38; i < 48; ++i) {
        frame[i] = static_cast<std::uint8_t>(0xA0 + i - 38);
    }
    // A four-byte length directly followed by the sense bytes; the function gets a pointer to each
    // part.
    std::uint8_t record[4 + SENSE_SIZE];
    // With 0xEE underneath, the zeros expected below prove that the block was cleared and not
    // merely left alone.
    std::memset(record, 0xEE, sizeof record);
    ASSERT_EQ(BadInitialStatus(state, library, record + 4, record, frame, sizeof frame), 0);

    std::uint32_t length = 0;
    // Copied out because a byte array need not be aligned for a 32-bit read.
    std::memcpy(&length, record, sizeof length);
    EXPECT_EQ(length, 32u);
    const std::vector<std::uint8_t> sense(record + 4, record + 4 + SENSE_SIZE);
    // Frame byte 36 lands at index 3, byte 37 at index 8 and bytes 38 to 47 at 9 to 18. Index 19
    // is the library's lmCodeLevel, and 21 to 23 are its three lsn bytes.
    const std::vector<std::uint8_t> expected = {0,    0,    0,    0x6A, 0,    0,    0,    0x23, 0x05, 0xA0, 0xA1,
                                                0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0x17, 0,    0x01,
                                                0x02, 0x03, 0,    0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(sense, expected);
    // This message goes to the ring named after the library, not to "qotrd", and is the last line
    // there.
    const auto ring = RingFile::read(state.ring.filePath("lib1", 1));
    ASSERT_TRUE(ring.has_value());
    EXPECT_NE(ring->texts().back().find("Bad Initial status for HID(00001234), ERA(6A) MOD(05)"), std::string::npos);
}

TEST_F(StateDumpTest, BadInitialStatusRefusesAShortFrame)
{
    // One byte less than the function needs. It must refuse before it writes, so the length and
    // the sense bytes keep their earlier values.
    std::uint8_t frame[INITIAL_STATUS_END - 1] = {};
    std::uint8_t sense[SENSE_SIZE];
    std::memset(sense, 0xEE, sizeof sense);
    std::uint32_t length = 7;
    EXPECT_EQ(BadInitialStatus(state, library, sense, &length, frame, sizeof frame), EINVAL);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(sense[0], 0xEE);
}

} // namespace
