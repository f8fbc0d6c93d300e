// Trace lines and the hex dump of frames and client records.
#include "DaemonTrace.h"

#include "RingFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The QTRACE calls below pass no module, yet their lines start with this value. The expected texts
// spell it out again, so a change here has to be repeated there.
static constexpr const char* TRACE_MODULE = "user_command";

// GoogleTest builds a new fixture for each test, so a test finds just its own lines in the ring
// file. Checks read that file back from disk instead of looking into the ring object.
class DaemonTraceTest : public ::testing::Test {
protected:
    DaemonTraceTest() { std::strcpy(target.name, "lib1"); }

    std::vector<std::string> lines() const
    {
        // The file name starts with the library name set in the constructor, so the two must
        // change together. If the read yields nothing, the result is an empty list, and a test
        // expecting lines fails on the comparison instead of dereferencing an empty result.
        const auto ring = RingFile::read(dir.path() + "/lib11_atl.log");
        return ring ? ring->texts() : std::vector<std::string>{};
    }

    // The message part of each line, after "%-14s %5d: ".
    std::vector<std::string> messages() const
    {
        std::vector<std::string> result;
        for (const auto& line : lines()) {
            // The prefix takes 14 + 1 + 5 + 2 = 22 columns, and the 23rd character removed is the
            // closing newline. A line shorter than 22 characters would make substr throw.
            result.push_back(line.substr(22, line.size() - 23));
        }
        return result;
    }

    // Must stay ahead of the ring, whose initialiser uses the path. Members are destroyed in
    // reverse order, so the ring also goes before its directory.
    TempDir dir;
    TraceRing ring{dir.path() + "/", 100, 1};
    Library target{};
};

TEST_F(DaemonTraceTest, LineCarriesModuleAndLineNumber)
{
    DaemonTrace trace(ring, false);
    // The trace call has to stay on the very next line, or the number expected here no longer
    // matches the one it records.
    const int here = __LINE__ + 1;
    QTRACE(trace, target, "Initializing with library %s", "lib1");
    char expected[128];
    std::snprintf(expected, sizeof expected, "%-14s %5d: %s\n", "user_command", here, "Initializing with library lib1");
    EXPECT_EQ(lines(), (std::vector<std::string>{expected}));
}

TEST_F(DaemonTraceTest, EbcdicDumpOfThreeBytes)
{
    DaemonTrace trace(ring, false);
    const unsigned char bytes[] = {0xF0, 0xF1, 0xC1};
    trace.TraceMessage(target, bytes, sizeof bytes, true, "(INLIB) ");
    // The hex column is 39 wide, eight groups of four digits with seven blanks between; "F0F1 C1"
    // fills 7, leaving 32. The text column is 16 wide, so three characters leave 13.
    EXPECT_EQ(messages(), (std::vector<std::string>{"(INLIB)  0000 [F0F1 C1" + std::string(32, ' ') + "] [01A" +
                                                    std::string(13, ' ') + "]"}));
}

TEST_F(DaemonTraceTest, AsciiDumpShowsUnprintableAsDots)
{
    DaemonTrace trace(ring, false);
    std::vector<unsigned char> bytes = {'M', 'o', 'u', 'n', 't', 0x00, 0x01, 0x7F, 0xC1,
                                        ' ', 'A', 'B', 'C', 'D', 'E',  'F',  'x'};
    trace.TraceMessage(target, bytes.data(), bytes.size(), false, "(REQ)   ");
    // The 17th byte opens a second line at hex offset 0010, with blanks in place of the tag so the
    // columns line up. 0xC1 is a dot here, though the EBCDIC dump shows it as A.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"(REQ)    0000 [4D6F 756E 7400 017F C120 4142 4344 4546] [Mount.... ABCDEF]",
                                        "         0010 [78                                     ] [x               ]"}));
}

// Zero and the EBCDIC blank 0x40 must stay distinguishable in the text column: the first prints as
// a dot, the second as a space.
TEST_F(DaemonTraceTest, EbcdicZeroIsADot)
{
    DaemonTrace trace(ring, false);
    const unsigned char bytes[] = {0x00, 0x40, 0xC8};
    trace.TraceMessage(target, bytes, sizeof bytes, true, "(OUTLIB)");
    EXPECT_EQ(messages(), (std::vector<std::string>{"(OUTLIB) 0000 [0040 C8" + std::string(32, ' ') + "] [. H" +
                                                    std::string(13, ' ') + "]"}));
}

struct CutCase {
    const char* name;
    const char* tag;
    bool debug;
    std::size_t length;
    std::size_t lines;
};

// Adds the parameter to the existing fixture. TestWithParam would bring in a second Test base
// class.
class TraceMessageCutTest : public DaemonTraceTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TraceMessageCutTest, CutsByTag)
{
    DaemonTrace trace(ring, GetParam().debug);
    std::vector<unsigned char> bytes(GetParam().length, 0xC1);
    trace.TraceMessage(target, bytes.data(), bytes.size(), true, GetParam().tag);
    EXPECT_EQ(lines().size(), GetParam().lines);
}

// A dump line holds 16 bytes, rounded up: 100 bytes need 7 lines, a cut to 80 leaves 5 and a cut
// to 32 leaves 2. Debug lifts both cuts. The event tag is not cut even without debug, and the 44
// bytes under "(REQ)" still give 3 lines, so the 32-byte cut does not apply to them.
INSTANTIATE_TEST_SUITE_P(Tags, TraceMessageCutTest,
                         ::testing::Values(CutCase{"FrameCutTo80", "(INLIB) ", false, 100, 5},
                                           CutCase{"FrameWholeWithDebug", "(INLIB) ", true, 100, 7},
                                           CutCase{"OutgoingFrameCut", "(OUTLIB)", false, 100, 5},
                                           CutCase{"RecordCutTo32", "(INUSR) ", false, 100, 2},
                                           CutCase{"OutgoingRecordCut", "(OUTUSR)", false, 100, 2},
                                           CutCase{"RecordWholeWithDebug", "(OUTUSR)", true, 100, 7},
                                           CutCase{"EventNeverCut", "(OUTLEW)", false, 100, 7},
                                           CutCase{"RefusedHeaderNeverCut", "(REQ)   ", false, 44, 3},
                                           CutCase{"EmptyDumpsNothing", "(INLIB) ", false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DaemonTraceTest, LongMessageKeepsTheFirst131CharactersOfTheLine)
{
    DaemonTrace trace(ring, false);
    QTRACE(trace, target, "%s", std::string(200, 'm').c_str());
    // Stops the test here if the line is absent, because the checks below index the first element.
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].size(), 131u);
    EXPECT_EQ(lines()[0].substr(0, 15), "user_command   ");
    // The 22-column prefix plus 109 letters makes 131, so the cut also drops the newline, which is
    // why messages() is not used here. Columns 15 to 19 go unchecked because they hold the source
    // line number.
    EXPECT_EQ(lines()[0].substr(20), ": " + std::string(109, 'm'));
}

} // namespace
