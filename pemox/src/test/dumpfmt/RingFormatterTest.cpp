// The formatter's reading of ring files: rings written by the daemon's own
// writer (partly filled, wrapped, rolled over several files), rings built
// byte by byte (times, deltas, texts), and damaged rings, each of which is
// named on the error stream while the rings after it still print.
#include "RingFormatter.h"

#include "CapturedStream.h"
#include "LogFile.h"
#include "TempDir.h"
#include "TextCopy.h"
#include "TraceRing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Output and error stream of one formatter run, read back as text.
struct Captured {
    FILE* out() const { return outStream.stream(); }
    FILE* err() const { return errStream.stream(); }
    std::string outText() { return outStream.text(); }
    std::string errText() { return errStream.text(); }

    CapturedStream outStream;
    CapturedStream errStream;
};

// One slot for writeRing: the time stamp and the text that goes into the record.
struct TimedLine {
    std::uint32_t seconds;
    std::uint32_t microseconds;
    std::string text;
};

class RingFormatterTest : public ::testing::Test {
protected:
    RingFormatterTest()
    {
        // The expected times are in UTC. tzset makes the C library take up the changed variable
        // before a time is formatted.
        setenv("TZ", "UTC", 1);
        tzset();
    }

    std::string logDir() const { return dir.path() + "/"; }
    // The file number follows the name directly: file 1 of "lib1" is lib11_atl.log.
    std::string path(const std::string& name, int number) const
    {
        return logDir() + name + std::to_string(number) + "_atl.log";
    }

    // Checks nothing, so a test can ask for a count, index and capacity that suit its case. The
    // name is cut to fit its field.
    static LogFileHeader header(const char* name, std::uint32_t count, std::uint32_t nextIndex, std::uint32_t capacity)
    {
        LogFileHeader h{};
        CopyCut(h.name, LOG_NAME_SIZE, name);
        h.createdSeconds = 86400; // Fri Jan  2 00:00:00 1970
        h.count = count;
        h.nextIndex = nextIndex;
        h.capacity = capacity;
        h.recordSize = LOG_RECORD_SIZE;
        return h;
    }

    // A ring file of the given header and slots, byte for byte.
    void writeRing(const std::string& file, const LogFileHeader& h, const std::vector<TimedLine>& slots) const
    {
        // The slots are written in file order, not in order of age. There may be fewer than the
        // capacity: the title test writes 3 slots for a capacity of 5.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        for (const auto& line : slots) {
            // Zeroed, so that a text shorter than its field is terminated.
            LogRecord record{};
            record.seconds = line.seconds;
            record.microseconds = line.microseconds;
            // A longer text is cut to the field, and a text that fills it gets no terminator.
            std::memcpy(record.text, line.text.data(), std::min(line.text.size(), sizeof record.text));
            out.write(reinterpret_cast<const char*>(&record), sizeof record);
        }
    }

    // Runs the formatter over the files of one name. The streams belong to the caller, who can
    // still read the error text afterwards.
    std::string format(const char* name, Captured& streams) const
    {
        RingFormatter formatter(logDir(), streams.out(), streams.err());
        formatter.process_file(name);
        return streams.outText();
    }

    // The record texts printed, in order (the part after time and delta).
    static std::vector<std::string> printedTexts(const std::string& output)
    {
        std::vector<std::string> texts;
        std::istringstream lines(output);
        std::string line;
        // Title lines fail the test below: in " Date Created:" position 20 is a blank, while a
        // record line has the point before its milliseconds there.
        while (std::getline(lines, line)) {
            // " Www Mmm dd hh:mm:ss.mmm" is 24 characters, the delta 13 more.
            if (line.size() > 38 && line[20] == '.' && line[0] == ' ') {
                // 24 characters of time, 13 of delta and one blank make 38.
                texts.push_back(line.substr(38));
            }
        }
        return texts;
    }

    TempDir dir;
};

// The expected title block, whose date is the 86400 seconds that header() puts in, exactly one day
// after the epoch.
const char* const TITLE = "\n\n Logfile for Library:          lib1\n"
                          " Date Created:                 Fri Jan  2 00:00:00 1970\n\n"
                          "\n Elapsed Time                  Delta  Module          Line\n"
                          " ---------------------------------------------------------\n";

TEST_F(RingFormatterTest, TitleTimeDeltaAndTextOfEachRecord)
{
    // The delta is the distance to the record before: 101.75 - 100.25 gives 1.5000, and the first
    // record has 0.0000. The third text lacks its line feed and is still expected to end its line,
    // while the others must not get a second one.
    writeRing(path("lib1", 1), header("lib1", 3, 3, 5),
              {{100, 250000, "qotrd           12: first\n"},
               {101, 750000, "qotrd           13: second\n"},
               {101, 750000, "qotrd           14: no line feed"}});
    Captured streams;
    const std::string expected = std::string(TITLE) +
                                 " Thu Jan  1 00:01:40.250       0.0000 qotrd           12: first\n"
                                 " Thu Jan  1 00:01:41.750       1.5000 qotrd           13: second\n"
                                 " Thu Jan  1 00:01:41.750       0.0000 qotrd           14: no line feed\n";
    EXPECT_EQ(format("lib1", streams), expected);
    EXPECT_EQ(streams.errText(), "");
}

TEST_F(RingFormatterTest, WrappedRingPrintsFromItsOldestSlotAndGoesOnAtSlotZero)
{
    writeRing(path("lib1", 1), header("lib1", 4, 1, 4),
              {{10, 0, "line 5"}, {2, 0, "line 2"}, {3, 0, "line 3"}, {4, 0, "line 4"}});
    Captured streams;
    EXPECT_EQ(printedTexts(format("lib1", streams)),
              (std::vector<std::string>{"line 2", "line 3", "line 4", "line 5"}));
}

TEST_F(RingFormatterTest, TextFillingItsWholeFieldIsPrintedNoFurther)
{
    LogFileHeader h = header("lib1", 1, 1, 2);
    std::ofstream out(path("lib1", 1), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    LogRecord record{};
    // Leaves no terminator anywhere in the field, so the reader must stop at the field's size.
    std::memset(record.text, 'x', sizeof record.text);
    out.write(reinterpret_cast<const char*>(&record), sizeof record);
    // The next slot's bytes must not be taken for the rest of the text.
    LogRecord next{};
    // This slot is outside the count of 1. Its bytes are all 'y', so reading on would show at once
    // in the printed text.
    std::memset(&next, 'y', sizeof next);
    out.write(reinterpret_cast<const char*>(&next), sizeof next);
    // Flushes the records to disk before the formatter opens the file.
    out.close();
    Captured streams;
    EXPECT_EQ(printedTexts(format("lib1", streams)), (std::vector<std::string>{std::string(LOG_TEXT_SIZE, 'x')}));
}

// The daemon's writer makes the rings; the formatter must read every
// shape it leaves behind.
class DaemonWrittenRingTest : public RingFormatterTest {
protected:
    // Takes the number of files first, whereas TraceRing takes the records first. The ring is
    // destroyed when this returns, before the test formats the files. A failed assertion here
    // leaves only this helper, not the calling test.
    void writeLines(int files, int records, int lines)
    {
        TraceRing ring(logDir(), records, files);
        Library target{};
        std::strcpy(target.name, "lib1");
        for (int i = 1; i <= lines; ++i) {
            ASSERT_EQ(ring.WriteTrace(target, ("line " + std::to_string(i)).c_str()), 0);
        }
    }
};

TEST_F(DaemonWrittenRingTest, PartlyFilledRing)
{
    writeLines(1, 5, 3);
    Captured streams;
    const std::string output = format("lib1", streams);
    // rfind with position 0 matches only at the start, so the title has to be the very first
    // output.
    EXPECT_EQ(output.rfind("\n\n Logfile for Library:          lib1\n", 0), 0u) << output;
    EXPECT_EQ(printedTexts(output), (std::vector<std::string>{"line 1", "line 2", "line 3"}));
}

TEST_F(DaemonWrittenRingTest, SingleFileRingThatWrapped)
{
    writeLines(1, 3, 7);
    Captured streams;
    EXPECT_EQ(printedTexts(format("lib1", streams)), (std::vector<std::string>{"line 5", "line 6", "line 7"}));
}

TEST_F(DaemonWrittenRingTest, RolledOverSetPrintsFileByFileWithOneTitle)
{
    // Files of 3 slots: 1 and 2 hand over at their third line, 3 holds the rest.
    writeLines(3, 3, 6);
    Captured streams;
    const std::string output = format("lib1", streams);
    EXPECT_EQ(printedTexts(output),
              (std::vector<std::string>{"line 1", "line 2", "line 3", "line 4", "line 5", "line 6"}));
    // The first and the last match are at the same place, so there is no second title.
    EXPECT_EQ(output.find("Logfile for Library"), output.rfind("Logfile for Library"));
    EXPECT_EQ(streams.errText(), "");
}

// A damaged ring is named and skipped; file 2 of the same name still prints.
struct DamageCase {
    const char* name;
    // A std::function, because patched() and cutTo() return lambdas that capture their argument.
    std::function<void(const std::string& file)> damage;
    // The start of the message; the path of the damaged file has to follow directly.
    const char* complaint;
};

class DamagedRingTest : public RingFormatterTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedRingTest, IsNamedAndTheNextFileStillPrints)
{
    const std::string first = path("lib1", 1);
    // The ring is valid until it is damaged: count 2, nextIndex 2, capacity 4. Each case therefore
    // differs from a good ring only by its own change.
    writeRing(first, header("lib1", 2, 2, 4), {{1, 0, "first file 1"}, {2, 0, "first file 2"}});
    GetParam().damage(first);
    writeRing(path("lib1", 2), header("lib1", 1, 1, 4), {{3, 0, "second file"}});
    Captured streams;
    const std::string output = format("lib1", streams);
    EXPECT_EQ(printedTexts(output), (std::vector<std::string>{"second file"}));
    EXPECT_EQ(output.find("Logfile for Library"), std::string::npos) << "the title comes from file 1 only";
    EXPECT_EQ(streams.errText().rfind(std::string(GetParam().complaint) + first, 0), 0u) << streams.errText();
}

// Changes the header in place. Opening for both reading and writing keeps the records behind it.
void patchHeader(const std::string& file, const std::function<void(LogFileHeader&)>& change)
{
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    LogFileHeader h{};
    io.read(reinterpret_cast<char*>(&h), sizeof h);
    change(h);
    // Goes back to the start so that the header is overwritten; a file stream also needs a seek
    // between reading and writing.
    io.seekp(0);
    io.write(reinterpret_cast<const char*>(&h), sizeof h);
}

// The change is captured by copy, since the returned function is called long after this one has
// ended.
std::function<void(const std::string&)> patched(std::function<void(LogFileHeader&)> change)
{
    return [change](const std::string& file) { patchHeader(file, change); };
}

// A size within the header leaves it incomplete; a larger one cuts off records.
std::function<void(const std::string&)> cutTo(off_t size)
{
    return [size](const std::string& file) { ASSERT_EQ(truncate(file.c_str(), size), 0); };
}

// The cases sit on the limits. With a capacity of 4 the valid indexes are 0 to 3, so nextIndex 4
// is the first one outside, and count 5 the first one too many. The last case cuts the file 20
// bytes after LOG_RECORD_OFFSET(1), so the header is intact but the counted records are not all
// there.
INSTANTIATE_TEST_SUITE_P(
    Rings, DamagedRingTest,
    ::testing::Values(
        DamageCase{"EmptyFile", cutTo(0), "Invalid header in logfile "},
        DamageCase{"ShortHeader", cutTo(40), "Invalid header in logfile "},
        DamageCase{"ForeignName", patched([](LogFileHeader& h) { std::strcpy(h.name, "lib2"); }),
                   "Invalid library name in logfile "},
        DamageCase{"NameWithoutEnd", patched([](LogFileHeader& h) { std::memset(h.name, 'l', LOG_NAME_SIZE); }),
                   "Invalid library name in logfile "},
        DamageCase{"ZeroCapacity", patched([](LogFileHeader& h) { h.capacity = 0; }), "Invalid header in logfile "},
        DamageCase{"CountAboveCapacity", patched([](LogFileHeader& h) { h.count = 5; }), "Invalid header in logfile "},
        DamageCase{"NextIndexOutside", patched([](LogFileHeader& h) { h.nextIndex = 4; }),
                   "Invalid header in logfile "},
        DamageCase{"OtherRecordSize", patched([](LogFileHeader& h) { h.recordSize = 100; }),
                   "Invalid header in logfile "},
        DamageCase{"HugeCapacity", patched([](LogFileHeader& h) {
                       // Count and capacity agree, so the header passes its checks and only the
                       // file's length gives the ring away. The size of that many records does not
                       // fit 32 bits.
                       h.capacity = 0xFFFFFFFFu;
                       h.count = 0xFFFFFFFFu;
                   }),
                   "Truncated logfile "},
        DamageCase{"RecordsCutOff", cutTo(LOG_RECORD_OFFSET(1) + 20), "Truncated logfile "}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(RingFormatterTest, EmptyRingAndMissingFilesPrintNothing)
{
    // File 1 has a valid header but no records, and file 2 does not exist. Neither is a complaint,
    // and neither ends the search before file 3.
    writeRing(path("lib1", 1), header("lib1", 0, 0, 4), {});
    writeRing(path("lib1", 3), header("lib1", 1, 1, 4), {{1, 0, "third file"}});
    Captured streams;
    EXPECT_EQ(printedTexts(format("lib1", streams)), (std::vector<std::string>{"third file"}));
    EXPECT_EQ(streams.errText(), "");
}

TEST_F(RingFormatterTest, FilesBeyondTheTenthAreNotRead)
{
    // Files 1 to 9 are missing, so the search has to pass over all of them to reach the tenth.
    writeRing(path("lib1", 10), header("lib1", 1, 1, 4), {{1, 0, "tenth"}});
    writeRing(path("lib1", 11), header("lib1", 1, 1, 4), {{1, 0, "eleventh"}});
    Captured streams;
    EXPECT_EQ(printedTexts(format("lib1", streams)), (std::vector<std::string>{"tenth"}));
}

// A time stamp as a record holds it, and the text expected for it.
struct TimeCase {
    const char* name;
    std::uint32_t seconds;
    std::uint32_t microseconds;
    const char* text;
};

class RecordTimeTextTest : public ::testing::TestWithParam<TimeCase> {
protected:
    // This fixture does not share RingFormatterTest's constructor, so it has to set the time zone
    // itself.
    RecordTimeTextTest()
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_P(RecordTimeTextTest, Text)
{
    EXPECT_EQ(RecordTimeText(GetParam().seconds, GetParam().microseconds), GetParam().text);
}

// Microseconds are rounded to the nearest millisecond and may carry: 1500 gives .002, 999499 stays
// at .999, and 999500 becomes 1000 milliseconds and so the next second. 2000400 adds two whole
// seconds. The last case needs seconds kept as unsigned, or in more than 32 bits; as a signed
// 32-bit value it would be -1.
INSTANTIATE_TEST_SUITE_P(Times, RecordTimeTextTest,
                         ::testing::Values(TimeCase{"WholeSecond", 0, 0, "Thu Jan  1 00:00:00.000"},
                                           TimeCase{"HalfMillisecondRoundsUp", 59, 1500, "Thu Jan  1 00:00:59.002"},
                                           TimeCase{"JustBelowTheNextSecond", 59, 999499, "Thu Jan  1 00:00:59.999"},
                                           TimeCase{"RoundsIntoTheNextSecond", 59, 999500, "Thu Jan  1 00:01:00.000"},
                                           TimeCase{"RoundsIntoTheNextDay", 86399, 999999, "Fri Jan  2 00:00:00.000"},
                                           TimeCase{"MicrosecondsBeyondASecondCarry", 0, 2000400,
                                                    "Thu Jan  1 00:00:02.000"},
                                           TimeCase{"LastSecondOfTheField", 0xFFFFFFFFu, 0, "Sun Feb  7 06:28:15.000"}),
                         [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

} // namespace
