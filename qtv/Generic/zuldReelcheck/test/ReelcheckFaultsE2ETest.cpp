// Injected faults through the real zuldReelcheck: check conditions with
// every sense key, status bytes, adapter and driver faults, and the result
// line and exit status each one maps to.
#include "ReelcheckRig.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const std::string DEV = DriveRig::DEVICE;

class SenseKeyTest : public testing::TestWithParam<int> {};

// For TEST UNIT READY the key does not matter: even 0, no sense, and 1, recovered error, end with
// status 46. What changes is the text, so the expected lines are built from the key.
TEST_P(SenseKeyTest, ACheckConditionShowsItsSenseAndIsNotReady)
{
    const int key = GetParam();
    char fault[64];
    // 0x00 is the code of TEST UNIT READY. The fault text takes the key in decimal.
    std::snprintf(fault, sizeof fault, "fault 0x00 check %d 0x04 0x01\n", key);
    const DriveRig rig(fault);
    const RunResult r = rig.reelcheck({"-f", DEV, "tur"});
    char keyLine[64];
    // The program prints the key in hexadecimal: 13 has to appear as "d" in this line and as 0x0d
    // in the third sense byte.
    std::snprintf(keyLine, sizeof keyLine, "Sense key %x, asc 4, ascq 1.\n", key);
    char senseStart[64];
    std::snprintf(senseStart, sizeof senseStart, "\nSCSI Sense Error: 0x70 0x00 0x%02x ", key);
    EXPECT_EQ(r.exitStatus, 46);
    EXPECT_TRUE(
        containsInOrder(r.out, {"Test unit ready...", senseStart, keyLine, "\nSystem Error: 46 Device not ready\n"}))
        << r.out;
}

// The end of the range is excluded, so the keys are 0 to 15, the values that fit the 4-bit field.
INSTANTIATE_TEST_SUITE_P(Reelcheck, SenseKeyTest, testing::Range(0, 16),
                         [](const testing::TestParamInfo<int>& info) { return "Key" + std::to_string(info.param); });

// The fault holds only the kind and its number; the test puts the command code in front. The
// result is the text expected after the progress text.
struct TransportCase {
    const char* name;
    std::string fault;
    int exitStatus;
    std::string result;
};

std::ostream& operator<<(std::ostream& os, const TransportCase& c)
{
    return os << c.name;
}

class TransportTest : public testing::TestWithParam<TransportCase> {};

// 0x01 is REWIND, a command that the program has no need to send while opening, so the fault is
// met after "Rewinding drive..." is printed.
TEST_P(TransportTest, MapsToItsResultLine)
{
    const TransportCase& c = GetParam();
    const DriveRig rig("fault 0x01 " + c.fault + "\n");
    const RunResult r = rig.reelcheck({"-f", DEV, "rewind"});
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.out;
    EXPECT_TRUE(containsInOrder(r.out, {"Rewinding drive...", c.result})) << r.out;
    // These faults carry no sense data, so printing a sense line would mean showing bytes that the
    // drive did not send.
    EXPECT_EQ(r.out.find("SCSI Sense Error"), std::string::npos);
}

const std::string IO_ERROR = "\nSystem Error: 5 Input/output error\n";
const std::string BUSY = "\nSystem Error: 16 Device or resource busy\n";

// Conditions that can pass by themselves give 16: the statuses 0x08, 0x18 and 0x28 and the host
// codes 2 and 11. Host code 3 gives 110, yet a timeout reported by the driver, code 6, gives 5
// like the other faults. Status 0x04 is a success and goes on to "done".
INSTANTIATE_TEST_SUITE_P(
    Reelcheck, TransportTest,
    testing::Values(
        TransportCase{"Busy", "status 0x08", 16, BUSY}, TransportCase{"ReservationConflict", "status 0x18", 16, BUSY},
        TransportCase{"TaskSetFull", "status 0x28", 16, BUSY},
        TransportCase{"ConditionMetCountsAsGood", "status 0x04", 0, "done\n\nSuccess:\n"},
        TransportCase{"IntermediateIsAFailure", "status 0x10", 5, IO_ERROR},
        TransportCase{"HostNoConnect", "host 1", 5, IO_ERROR}, TransportCase{"HostBusBusy", "host 2", 16, BUSY},
        TransportCase{"HostTimeOut", "host 3", 110, "\nSystem Error: 110 Connection timed out\n"},
        TransportCase{"HostBadTarget", "host 4", 5, IO_ERROR}, TransportCase{"HostAbort", "host 5", 5, IO_ERROR},
        TransportCase{"HostParity", "host 6", 5, IO_ERROR}, TransportCase{"HostError", "host 7", 5, IO_ERROR},
        TransportCase{"HostReset", "host 8", 5, IO_ERROR}, TransportCase{"HostSoftError", "host 11", 16, BUSY},
        TransportCase{"DriverTimeOut", "driver 6", 5, IO_ERROR}),
    [](const testing::TestParamInfo<TransportCase>& info) { return std::string(info.param.name); });

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string firstLine; // empty: the usage text alone
};

std::ostream& operator<<(std::ostream& os, const UsageCase& c)
{
    return os << c.name;
}

class UsageTest : public testing::TestWithParam<UsageCase> {};

// The arguments are passed as they are, without the device option being added, because some cases
// are about its absence. A refused line ends with the usage text and exit status 1, and no result
// line follows.
TEST_P(UsageTest, PrintsItsLineThenTheUsageAndExitsWithOne)
{
    const UsageCase& c = GetParam();
    const DriveRig rig;
    const RunResult r = rig.reelcheck(c.args);
    EXPECT_EQ(r.exitStatus, 1);
    const std::string usage =
        "\nusage: zuldReelcheck -f <dev> -h <host> -s <scsiId> -b <bus> -l <lunid> "
        "-n <serial_number> <command>\n\n  commands: inquiry     -- get SCSI std inquiry + page 80\n";
    // One more character than the line is compared, the newline, so a longer message with the same
    // beginning does not pass. The position 0 proves that nothing is printed before it.
    if (!c.firstLine.empty()) {
        EXPECT_EQ(r.out.substr(0, c.firstLine.size() + 1), c.firstLine + "\n") << r.out;
    }
    EXPECT_NE(r.out.find(usage), std::string::npos) << r.out;
    EXPECT_TRUE(containsInOrder(r.out, {"            checkpcl    -- (-p=PCL, -o=offset VOLSER, -c=offset checkbyte, "
                                        "-t=checkbyte pattern) \n"}));
    EXPECT_EQ(r.out.find("System Error"), std::string::npos);
}

// An option is refused when it is the last word, since its value is missing. 0x40 is one above the
// highest page number. -1 is read as the value of logpage and not as an option, and both messages
// repeat the number as it was typed.
INSTANTIATE_TEST_SUITE_P(
    Reelcheck, UsageTest,
    testing::Values(
        UsageCase{"NoArguments", {}, ""}, UsageCase{"NoCommandWord", {"-f", DEV}, ""},
        UsageCase{"MissingDevice", {"tur", "-f"}, "error: missing device file for -f option"},
        UsageCase{"MissingHost", {"tur", "-h"}, "error: missing host for -h option"},
        UsageCase{"MissingScsiId", {"tur", "-s"}, "error: missing SCSI id for -s option"},
        UsageCase{"MissingBus", {"tur", "-b"}, "error: missing bus for -b option"},
        UsageCase{"MissingLun", {"tur", "-l"}, "error: missing LUN for -l option"},
        UsageCase{"MissingSerial", {"tur", "-n"}, "error: missing serial number for -n option"},
        UsageCase{"MissingPcl", {"checkpcl", "-p"}, "error: missing pcl for -p option"},
        UsageCase{"MissingPclOffset", {"checkpcl", "-o"}, "error: missing pcl offset for -o option"},
        UsageCase{"MissingCheckByteOffset", {"checkpcl", "-c"}, "error: missing checkbyte offset for -c option"},
        UsageCase{"MissingPattern", {"checkpcl", "-t"}, "error: missing checkbyte pattern for -t option"},
        UsageCase{"MissingPageNumber", {"-f", DEV, "logpage"}, "error: missing page number for logpage command"},
        UsageCase{"MissingDumpFile", {"-f", DEV, "rdump"}, "error: missing filename for rdump command"},
        UsageCase{"PageNumberBeyond0x3F",
                  {"-f", DEV, "logpage", "0x40"},
                  "error: log page number 0x40 is outside 0x00 to 0x3F"},
        UsageCase{
            "NegativePageNumber", {"-f", DEV, "logpage", "-1"}, "error: log page number -1 is outside 0x00 to 0x3F"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

} // namespace
