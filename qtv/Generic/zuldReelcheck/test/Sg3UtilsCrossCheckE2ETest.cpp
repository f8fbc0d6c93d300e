// The drive model against an independent SCSI tool: sg3_utils' sg_inq,
// sg_logs and sg_turs decode the same model that zuldReelcheck reads, and
// both must see the same drive.
#include "ReelcheckRig.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// zuldReelcheck gets this name behind -f and the sg tools get it as a plain argument, so both
// address the same modelled drive.
const std::string DEV = DriveRig::DEVICE;

// The value after `label` up to the end of its line, trailing blanks cut.
std::string valueAfter(const std::string& text, const std::string& label)
{
    // The first match in the text is taken, so a label must be long enough not to occur earlier as
    // part of another one.
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        // A missing label yields a text that names it. The two tools use different labels, so if
        // both are missing the two results still differ and the comparison fails instead of
        // passing on two empty texts.
        return "<" + label + " missing>";
    }
    const std::size_t start = at + label.size();
    // On a last line without a line end, find gives npos. The count is then huge and substr stops
    // at the end of the text.
    std::string value = text.substr(start, text.find('\n', start) - start);
    // For "ZULD    " the last non-blank is at 3 and everything from 4 on goes. For a value of
    // blanks only, npos + 1 wraps to 0 and the whole value is erased, which leaves the next line
    // nothing to cut.
    value.erase(value.find_last_not_of(' ') + 1);
    value.erase(0, value.find_first_not_of(' '));
    return value;
}

class Sg3UtilsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // An empty path stands for a tool that was not found. Skipping in SetUp keeps the test
        // body from running, so a machine without the tools reports a skip and not a failure.
        if (std::string(SG_INQ_PATH).empty() || std::string(SG_LOGS_PATH).empty() ||
            std::string(SG_TURS_PATH).empty()) {
            GTEST_SKIP() << "sg3-utils is not installed";
        }
    }
};

TEST_F(Sg3UtilsTest, InquiryAgrees)
{
    const DriveRig rig("serial XYZ-0042\n");
    const RunResult ours = rig.reelcheck({"-f", DEV, "inquiry"});
    const RunResult theirs = rig.run({SG_INQ_PATH, DEV});
    // Both runs must have succeeded before their texts are compared; otherwise each line below
    // would fail with a missing label and hide the cause.
    ASSERT_EQ(ours.exitStatus, 0) << ours.out;
    ASSERT_EQ(theirs.exitStatus, 0) << theirs.out << theirs.err;
    // A fixed value besides the comparison: two tools that agree on a wrong vendor would otherwise
    // pass. The serial number below is anchored in the same way.
    EXPECT_EQ(valueAfter(theirs.out, "Vendor identification:"), "ZULD");
    EXPECT_EQ(valueAfter(ours.out, "Manufacturer................"), valueAfter(theirs.out, "Vendor identification:"));
    EXPECT_EQ(valueAfter(ours.out, "Machine Type and Model......"), valueAfter(theirs.out, "Product identification:"));
    EXPECT_EQ(valueAfter(ours.out, "Device Specific.(FW)........"), valueAfter(theirs.out, "Product revision level:"));
    EXPECT_EQ(valueAfter(ours.out, "Serial Number..............."), valueAfter(theirs.out, "Unit serial number:"));
    EXPECT_EQ(valueAfter(theirs.out, "Unit serial number:"), "XYZ-0042");
    EXPECT_NE(theirs.out.find("Peripheral device type: tape"), std::string::npos) << theirs.out;
}

TEST_F(Sg3UtilsTest, TestUnitReadyAgreesOnAReadyAndAnEmptyDrive)
{
    const DriveRig rig;
    EXPECT_EQ(rig.run({SG_TURS_PATH, DEV}).exitStatus, 0);
    EXPECT_EQ(rig.reelcheck({"-f", DEV, "tur"}).exitStatus, 0);
    // The unload has to follow the two ready checks, because the drive keeps its state between
    // runs and each later command finds it without a cartridge.
    ASSERT_EQ(rig.reelcheck({"-f", DEV, "unload"}).exitStatus, 0);
    const RunResult theirs = rig.run({SG_TURS_PATH, DEV});
    // sg3_utils' exit status for "not ready".
    EXPECT_EQ(theirs.exitStatus, 2) << theirs.out << theirs.err;
    const RunResult ours = rig.reelcheck({"-f", DEV, "tur"});
    // The two programs report the same condition with different exit statuses. The sense numbers
    // in the output show the reason: key 2 is not ready, asc 3a is medium not present.
    EXPECT_EQ(ours.exitStatus, 46);
    EXPECT_NE(ours.out.find("Sense key 2, asc 3a, ascq 0."), std::string::npos);
}

TEST_F(Sg3UtilsTest, ErrorCountersAgree)
{
    // Each line gives page, parameter, byte count and value. The four values 31, 4, 55 and 6
    // differ, so a mix-up of write with read or of corrected with uncorrected errors shows up.
    const DriveRig rig("log 0x02 0x0003 4 31\nlog 0x02 0x0006 4 4\nlog 0x03 0x0003 4 55\nlog 0x03 0x0006 4 6\n");
    const RunResult ours = rig.reelcheck({"-f", DEV, "logsense"});
    ASSERT_EQ(ours.exitStatus, 0) << ours.out;
    // sg_logs is asked for one page at a time, while the single logsense run above has already
    // read both pages.
    const RunResult writes = rig.run({SG_LOGS_PATH, "-p", "0x02", DEV});
    const RunResult reads = rig.run({SG_LOGS_PATH, "-p", "0x03", DEV});
    ASSERT_EQ(writes.exitStatus, 0) << writes.err;
    ASSERT_EQ(reads.exitStatus, 0) << reads.err;
    EXPECT_EQ(valueAfter(writes.out, "Total errors corrected ="), "31");
    EXPECT_EQ(valueAfter(ours.out, "DriveCartridgeAccessSoftWriteErrorCount:"),
              valueAfter(writes.out, "Total errors corrected ="));
    EXPECT_EQ(valueAfter(ours.out, "DriveCartridgeAccessHardWriteErrorCount:"),
              valueAfter(writes.out, "Total uncorrected errors ="));
    EXPECT_EQ(valueAfter(ours.out, "DriveCartridgeAccessSoftReadErrorCount:"),
              valueAfter(reads.out, "Total errors corrected ="));
    EXPECT_EQ(valueAfter(ours.out, "DriveCartridgeAccessHardReadErrorCount:"),
              valueAfter(reads.out, "Total uncorrected errors ="));
}

TEST_F(Sg3UtilsTest, SequentialAccessCountersAgree)
{
    // Whole gigabytes (10^9), the unit sg_logs shows them in.
    const DriveRig rig("log 0x0c 0x0000 8 7000000000\nlog 0x0c 0x0001 8 5000000000\n"
                       "log 0x0c 0x0002 8 4000000000\nlog 0x0c 0x0003 8 6000000000\nlog 0x0c 0x8001 4 99\n");
    const RunResult ours = rig.reelcheck({"-f", DEV, "logsense"});
    const RunResult theirs = rig.run({SG_LOGS_PATH, "-p", "0x0c", DEV});
    ASSERT_EQ(ours.exitStatus, 0) << ours.out;
    ASSERT_EQ(theirs.exitStatus, 0) << theirs.err;
    // Turns a byte count of zuldReelcheck into the wording of sg_logs: 7000000000 / 1000000000
    // gives "7 GB". The counts exceed 32 bits, hence stoll. If the label is missing, stoll throws
    // on the replacement text and the test fails.
    auto gigabytes = [&](const char* label) {
        return std::to_string(std::stoll(valueAfter(ours.out, label)) / 1000000000) + " GB";
    };
    // The four counters are 7, 5, 4 and 6 GB, so host side and tape side, or writing and reading,
    // cannot be exchanged unnoticed.
    EXPECT_EQ(gigabytes("BytesTransferedFromHost:"),
              valueAfter(theirs.out, "Data bytes received with WRITE commands:"));
    EXPECT_EQ(gigabytes("BytesWrittenToTape:"),
              valueAfter(theirs.out, "Data bytes written to media by WRITE commands:"));
    EXPECT_EQ(gigabytes("BytesReadFromTape:"), valueAfter(theirs.out, "Data bytes read from media by READ commands:"));
    EXPECT_EQ(gigabytes("BytesTransferedToHost:"), valueAfter(theirs.out, "Data bytes transferred by READ commands:"));
    // sg_logs has no name for this parameter and prints it by its number; both sides must show 99.
    EXPECT_EQ(valueAfter(ours.out, "LifeTimeLoadCycles:"), valueAfter(theirs.out, "parameter [0x8001] value:"));
    // The tools word this state differently, so each is checked against its own fixed text.
    EXPECT_EQ(valueAfter(ours.out, "CleaningRequired:"), "no");
    EXPECT_NE(theirs.out.find("Cleaning action not required"), std::string::npos);
}

TEST_F(Sg3UtilsTest, TapeAlertFlagsAgree)
{
    const DriveRig rig("tapealert 3 20 31\n");
    const RunResult ours = rig.reelcheck({"-f", DEV, "logsense"});
    const RunResult theirs = rig.run({SG_LOGS_PATH, "-p", "0x2e", DEV});
    ASSERT_EQ(ours.exitStatus, 0);
    ASSERT_EQ(theirs.exitStatus, 0) << theirs.err;
    // The state lists the flags in decimal and the output shows them in hexadecimal: 20 is 0x14
    // and 31 is 0x1f. The line end in the expected text rules out a further flag behind them.
    EXPECT_NE(ours.out.find("TapeAlertFlags: 0x03 0x14 0x1f\n"), std::string::npos) << ours.out;
    // sg_logs names each flag and shows its value; exactly these three are 1.
    const std::regex set(": 1\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(theirs.out.begin(), theirs.out.end(), set), std::sregex_iterator()), 3)
        << theirs.out;
    // Flag 3 is the one sg_logs calls a hard error, and flag 1, not set here, is the read warning.
    // The count alone would not show that the right flags are set.
    EXPECT_EQ(valueAfter(theirs.out, "Hard error:"), "1");
    EXPECT_EQ(valueAfter(theirs.out, "Read warning:"), "0");
}

} // namespace
