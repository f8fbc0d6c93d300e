// What zuldQelutil takes from the driver's records and its command line.
#include "QelDeviceDriver.h"
#include "zuldQelutil.h"

#include <gtest/gtest.h>

namespace {

// The driver's count is cut to 256, so a caller can loop up to senseBytes() whatever the driver
// wrote. 256 itself passes unchanged, while 5000 becomes 256. The largest 32-bit value guards
// against a signed comparison, where it would be -1 and slip under the limit.
TEST(ScsiExceptionSense, TheDriversCountIsBoundedByTheRecord)
{
    ScsiException e{};
    e.sense.senseCount = 18;
    EXPECT_EQ(e.senseBytes(), 18u);
    e.sense.senseCount = 256;
    EXPECT_EQ(e.senseBytes(), 256u);
    e.sense.senseCount = 5000;
    EXPECT_EQ(e.senseBytes(), 256u);
    e.sense.senseCount = 0xFFFFFFFFu;
    EXPECT_EQ(e.senseBytes(), 256u);
}

// An empty error with ok false means a line refused without a message. The last four fields have
// defaults so that failing cases can leave them out.
struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    bool ok;
    std::string error;
    std::string device = "", command = "", serial = "";
    long page = 0;
};

// googletest finds this by argument-dependent lookup, so it has to stay in ParseCase's namespace.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class QelCommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(QelCommandLine, Parses)
{
    const ParseCase& c = GetParam();
    std::vector<std::string> words{"zuldQelutil"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    // The pointers refer into words, which must be complete before the loop and unchanged until
    // parse returns, since growing the vector could move the strings.
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(&w[0]);
    }
    CommandLine line;
    std::string error;
    EXPECT_EQ(line.parse(static_cast<int>(argv.size()), argv.data(), error), c.ok);
    EXPECT_EQ(error, c.error);
    // The fields are compared after an accepted line only; a refused one is judged by its error
    // text.
    if (c.ok) {
        EXPECT_EQ(line.device, c.device);
        EXPECT_EQ(line.command, c.command);
        EXPECT_EQ(line.serialNumber, c.serial);
        EXPECT_EQ(line.logPage, c.page);
    }
}

// The prefix of a page number picks its base: 0x2e gives 46 and 010 gives 8.
INSTANTIATE_TEST_SUITE_P(
    Lines, QelCommandLine,
    testing::Values(ParseCase{"DeviceAndCommand", {"-f", "//./Tape0", "load"}, true, "", "//./Tape0", "load", "", 0},
                    ParseCase{"AddressOptionsAreSkipped",
                              {"-h", "1", "-s", "2", "-b", "3", "-l", "4", "-f", "d", "tur"},
                              true,
                              "",
                              "d",
                              "tur",
                              "",
                              0},
                    ParseCase{"LaterWordWins", {"-f", "d", "rewind", "inquiry"}, true, "", "d", "inquiry", "", 0},
                    ParseCase{"SerialNumber", {"-n", "SN 1 ", "-f", "d", "tur"}, true, "", "d", "tur", "SN 1 ", 0},
                    ParseCase{"PageInAnyBase", {"-f", "d", "logpage", "0x2e"}, true, "", "d", "logpage", "", 0x2e},
                    ParseCase{"OctalPage", {"-f", "d", "logpage", "010"}, true, "", "d", "logpage", "", 8},
                    ParseCase{"MissingDevice", {"-f"}, false, "error: missing device file for -f option"},
                    ParseCase{"MissingSerial", {"-f", "d", "-n"}, false, "error: missing serial number for -n option"},
                    ParseCase{
                        "MissingPage", {"-f", "d", "logpage"}, false, "error: missing page number for logpage command"},
                    ParseCase{"NoDevice", {"load"}, false, ""}, ParseCase{"NoCommand", {"-f", "d"}, false, ""}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

} // namespace
