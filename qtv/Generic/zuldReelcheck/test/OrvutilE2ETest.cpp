// Every command of the real zuldOrvutil against the tape-drive model behind
// the maker's tape driver: output lines, exit status, the load retry and
// the driver errors checkError turns into sense lines.
#include "ReelcheckRig.h"

#include "FileWait.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace {

const std::string DEV = "/dev/IBMtape0";

// Runs the real program as one host against the rig's drive. The default initiator 1 is what makes
// "reservation 1" in a drive state this host's own reservation and "reservation 2" another host's,
// which fails the rewind.
RunResult orvutil(const DriveRig& rig, const std::vector<std::string>& args, unsigned int initiator = 1)
{
    std::vector<std::string> argv{ZULD_ORVUTIL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // DEV is the served device whatever the arguments say, so a row that passes /dev/IBMtape9 gets
    // error 2 from the open. The variable names the file that sleeps() reads back after the run.
    return rig.run(argv, initiator, DEV, {}, "orvtape", {"ZULD_SCSI_SLEEP_LOG=" + rig.dir().file("sleeps")});
}

class OrvutilCommand : public testing::TestWithParam<DriveCase> {};

// Runs one row on a drive of its own, so a fault or reservation left by one command cannot reach
// the next row.
TEST_P(OrvutilCommand, OutputExitStatusAndDrive)
{
    const DriveCase& c = GetParam();
    // Takes both a few lines such as "loaded 0" and a text built on defaultDriveWithoutTape(),
    // where the row itself supplies the tape's blocks and file marks.
    const DriveRig rig = DriveRig::forState(c.state);
    const RunResult r = orvutil(rig, c.args);
    // The absent texts matter as much as the expected ones: they show that a failed command did
    // not go on to print "done" or "Success".
    expectRun(r, c.exitStatus, c.out, c.absent);
    // Most rows leave the check empty, and calling an empty std::function would throw. It runs
    // after the program has ended because it looks at the state the drive was left in.
    if (c.check) {
        c.check(rig);
    }
}

// The leading newline makes a blank line after "done\n". Where a command skips "done", the same
// newline only ends the progress line, as in "Loading tape...\nSuccess:\n" of the 7250 row.
const std::string SUCCESS = "\nSuccess:\n";

// Gives one line for each wait between load attempts. Six unit attentions give six lines of 10 and
// a load that passes; a seventh gives the same six lines, because the load then fails without
// another wait.
std::string sleeps(const DriveRig& rig)
{
    return readWholeFile(rig.dir().file("sleeps"));
}

// Fields of a row are its name, drive state, arguments, exit status, expected texts, absent texts
// and an optional check. Drive errors with sense data exit with 1, while a system error exits with
// its number, such as 5 or 2. Sense codes print in hex without a prefix: asc 0x3a shows as "3a".
// The cut serial has 251 characters because a page of 255 bytes spends four on its header. The
// page number 12 is decimal and shows as 0x0c, and its 84 bytes end in the dump row at 0x0050,
// which is 80. TapeAlert flag 20 prints as 0x14.
INSTANTIATE_TEST_SUITE_P(
    Orvutil, OrvutilCommand,
    testing::Values(
        DriveCase{"InquiryShowsEightCharactersOfTheProduct",
                  "",
                  {"-f", DEV, "inquiry"},
                  0,
                  {"Retrieving inquiry data...done\n\n\tManufacturer................ZULD    \n"
                   "\tMachine Type and Model......REELDRIV\n\tSerial Number...............RC0001234567\n"
                   "\tDevice Specific.(FW)........1.07\n" +
                   SUCCESS}},
        DriveCase{"ASerialLongerThanThePageIsCut",
                  "serial " + std::string(255, 'S') + "\n",
                  {"-f", DEV, "inquiry"},
                  0,
                  {"\tSerial Number..............." + std::string(251, 'S') + "\n"}},
        DriveCase{"Loads",
                  "loaded 0\n",
                  {"-f", DEV, "load"},
                  0,
                  {"Loading tape...done\n", SUCCESS},
                  {},
                  [](const DriveRig& rig) { EXPECT_TRUE(rig.drive().loaded()); }},
        DriveCase{"LoadRetriesSixUnitAttentions",
                  "fault 0x1b check 6 0x28 0x00 times 6\n",
                  {"-f", DEV, "load"},
                  0,
                  {"Loading tape...done\n", SUCCESS},
                  {"SCSI Sense Error"},
                  [](const DriveRig& rig) { EXPECT_EQ(sleeps(rig), "10\n10\n10\n10\n10\n10\n"); }},
        DriveCase{"ASeventhUnitAttentionEndsTheLoad",
                  "fault 0x1b check 6 0x28 0x00 times 7\n",
                  {"-f", DEV, "load"},
                  1,
                  {"Loading tape...\nSCSI Sense Error: 0x70 0x00 0x06 ", "Sense key 6, asc 28, ascq 0.\n"},
                  {"done", "Success", "System Error"},
                  [](const DriveRig& rig) { EXPECT_EQ(sleeps(rig), "10\n10\n10\n10\n10\n10\n"); }},
        DriveCase{"A7250BecomingReadyHasLoaded",
                  "product T10K7250\nfault 0x1b check 2 0x04 0x03\n",
                  {"-f", DEV, "load"},
                  0,
                  {"Loading tape...\nSuccess:\n"},
                  {"done", "SCSI Sense Error"}},
        DriveCase{"OtherDrivesBecomingReadyFail",
                  "product T10K7252\nfault 0x1b check 2 0x04 0x03\n",
                  {"-f", DEV, "load"},
                  1,
                  {"Sense key 2, asc 4, ascq 3.\n"},
                  {"Success"}},
        DriveCase{"Unloads",
                  "",
                  {"-f", DEV, "unload"},
                  0,
                  {"Unloading tape...done\n", SUCCESS},
                  {},
                  [](const DriveRig& rig) { EXPECT_FALSE(rig.drive().loaded()); }},
        DriveCase{"LogPageDumpsThePage",
                  "",
                  {"-f", DEV, "logpage", "12"},
                  0,
                  {"Reading log sense page 0x0c...done\n\nData,  Length 84\n\n", "    0050 - ", SUCCESS}},
        DriveCase{"LogSenseOfAnUnnumberedProduct",
                  "",
                  {"-f", DEV, "logsense"},
                  0,
                  {"Reading log sense page 0x02...done\nDriveCartridgeAccessSoftWriteErrorCount: 12\n",
                   "Reading log sense page 0x03...done\n", "Reading log sense page 0x0C...done\n",
                   "LifeTimeCleaningCycles: 3\n" + SUCCESS},
                  {"0x06", "0x3D", "RemainingCapacity"}},
        DriveCase{"LogSenseOf7252",
                  "product T10K7252\n",
                  {"-f", DEV, "logsense"},
                  0,
                  {"page 0x0C...", "Reading log sense page 0x06...done\nNonMediumErrors: 2\n",
                   "Reading log sense page 0x3D...done\n", "Reading log sense page 0x38...done\n",
                   "Reading TapeAlert log page 0x2E...done\nTapeAlertFlags: none\n", SUCCESS},
                  {"0x31"}},
        DriveCase{"LogSenseOf7240",
                  "product LTO-7240\ntapealert 20\n",
                  {"-f", DEV, "logsense"},
                  0,
                  {"page 0x0C...", "Reading LTO tape usage log page 0x31...done\n",
                   "Reading TapeAlert log page 0x2E...done\nTapeAlertFlags: 0x14\n", SUCCESS},
                  {"0x06", "0x3D", "0x38"}},
        DriveCase{"Rewinds",
                  "position 2\n",
                  {"-f", DEV, "rewind"},
                  0,
                  {"Rewinding drive...done\n", SUCCESS},
                  {},
                  [](const DriveRig& rig) { EXPECT_EQ(rig.drive().position(), 0u); }},
        DriveCase{"ARewindTheDriveRefusesShowsItsSense",
                  "fault 0x01 check 3 0x11 0x00\n",
                  {"-f", DEV, "rewind"},
                  1,
                  {"Rewinding drive...\nSCSI Sense Error: 0x70 0x00 0x03 ", "Sense key 3, asc 11, ascq 0.\n"},
                  {"done", "System Error", "Success"}},
        DriveCase{"AFailedRequestSenseIsASystemError",
                  "fault 0x01 status 0x08\nfault 0x03 host 3\n",
                  {"-f", DEV, "rewind"},
                  5,
                  {"Rewinding drive...\nSystem Error: 5 Input/output error\n"}},
        DriveCase{"TestUnitReady", "", {"-f", DEV, "tur"}, 0, {"Test unit ready...done\n", SUCCESS}},
        DriveCase{"TestUnitReadyWithTheSerial", "", {"-f", DEV, "tur", "-n", "RC0001234567"}, 0, {"done\n", SUCCESS}},
        DriveCase{"TestUnitReadyWithAnotherSerial",
                  "fault 0x00 status 0x08 times 1\n",
                  {"-f", DEV, "tur", "-n", "RC000123456"},
                  1,
                  {"Test unit ready...\nSerialnumber Check Error: RC0001234567\n"},
                  {"done"},
                  [](const DriveRig& rig) {
                      // The fault is good for one test unit ready. Finding it unspent in the saved
                      // state proves that the serial check stopped the command before that request
                      // went out. The given serial lacks only the last digit, so a match on the
                      // beginning alone would wrongly pass.
                      EXPECT_NE(rig.drive().save().find("fault 0x00 status 0x08 times 1"), std::string::npos);
                  }},
        DriveCase{"AddressWordsAreCommandWordsUntilTheLastOne",
                  "",
                  {"-f", DEV, "-h", "0", "-s", "3", "tur"},
                  0,
                  {"Test unit ready...done\n", SUCCESS}},
        DriveCase{"AnAddressValueAfterTheCommandIsTheCommand",
                  "",
                  {"-f", DEV, "tur", "-l", "0"},
                  1,
                  {"Unknown command: 0\n"},
                  {"System Error", "Test unit"}},
        DriveCase{"TestUnitReadyWithoutCartridge",
                  "loaded 0\n",
                  {"-f", DEV, "tur"},
                  1,
                  {"Test unit ready...\nSCSI Sense Error: ", "Sense key 2, asc 3a, ascq 0.\n"},
                  {"System Error"}},
        DriveCase{"Reserves",
                  "",
                  {"-f", DEV, "reserve"},
                  0,
                  {"Reserving drive for current host...done\n", SUCCESS},
                  {},
                  [](const DriveRig& rig) { EXPECT_EQ(rig.drive().reservation(), 1u); }},
        DriveCase{"Releases",
                  "reservation 1\n",
                  {"-f", DEV, "release"},
                  0,
                  {"Releasing drive...done\n", SUCCESS},
                  {},
                  [](const DriveRig& rig) { EXPECT_EQ(rig.drive().reservation(), 0u); }},
        DriveCase{"AnotherHostsReservationFailsTheCommand",
                  "reservation 2\n",
                  {"-f", DEV, "rewind"},
                  1,
                  {"Rewinding drive...\nSCSI Sense Error: 0x70 0x00 0x00 "},
                  {"done", "Success"}},
        DriveCase{"ReadsTheLabel",
                  "",
                  {"-f", DEV, "readqellbl"},
                  0,
                  {"Reading from tape...done\nFound QEL label: A00001\n", SUCCESS},
                  {"SCSI Sense Error"}},
        DriveCase{"AFileMarkIsTooShort",
                  defaultDriveWithoutTape() + "filemark\n",
                  {"-f", DEV, "readqellbl"},
                  0,
                  {"Reading from tape...done\nNo QEL label: Too short.\n", SUCCESS}},
        DriveCase{"ALongerBlockIsReadToTheBuffer",
                  defaultDriveWithoutTape() + "block " + std::string(600, '0') + "\n",
                  {"-f", DEV, "readqellbl"},
                  0,
                  {"Reading from tape...done\nNo QEL label: Wrong label type.\n", SUCCESS}},
        DriveCase{"AFailedReadIsTheDrivesFailure",
                  defaultDriveWithoutTape(),
                  {"-f", DEV, "readqellbl"},
                  1,
                  {"Reading from tape...\nSCSI Sense Error: ", "Sense key 8, asc 0, ascq 5.\n"},
                  {"done", "QEL label"}},
        DriveCase{"ChecksAnEbcdicLabel",
                  "",
                  {"-f", DEV, "checkpcl", "-p", "A00001", "-o", "23", "-c", "22", "-t", "128"},
                  0,
                  {"Check PCL...done\n", SUCCESS}},
        DriveCase{"ReportsAnotherLabel",
                  "",
                  {"-f", DEV, "checkpcl", "-p", "B00002", "-o", "23", "-c", "22", "-t", "128"},
                  1,
                  {"Check PCL...\nSystem Error: 1 A00001 \n"},
                  {"done", "Success"}},
        DriveCase{"RefusesALabelOffsetBeyond122",
                  "",
                  {"-f", DEV, "checkpcl", "-p", "A00001", "-o", "123"},
                  1,
                  {"usage: zuldOrvutil -f <dev>"},
                  {"Check PCL"}},
        DriveCase{"ReportsAnUnknownCommand",
                  "",
                  {"-f", DEV, "frobnicate"},
                  1,
                  {"Unknown command: frobnicate\n"},
                  {"System Error", "usage"}},
        DriveCase{"WithoutDeviceTheOpenFails",
                  "",
                  {"tur"},
                  2,
                  {"Test unit ready...\nSystem Error: 2 No such file or directory\n"}},
        DriveCase{"ADeviceThatIsNotThereFails",
                  "",
                  {"-f", "/dev/IBMtape9", "inquiry"},
                  2,
                  {"Retrieving inquiry data...\nSystem Error: 2 No such file or directory\n"}}),
    [](const testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

// Status stands apart from the table because its sense text is matched by shape and because it
// ends without the success line of the other commands.
TEST(OrvutilStatus, PrintsTheSenseDataThenDoneAndNoResultLine)
{
    const DriveRig rig;
    const RunResult r = orvutil(rig, {"-f", DEV, "status"});
    EXPECT_EQ(r.exitStatus, 0);
    // The match covers the whole output, so an extra line fails it. The data is base64: 171
    // characters and one padding sign make 172, or 43 groups of three bytes less one, which is 128
    // bytes, the size of the sense buffer.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("request sense data...\nDriveSenseData: [A-Za-z0-9+/]{171}=\n"
                                                   "done\n")))
        << r.out;
    EXPECT_EQ(r.out.find("Success"), std::string::npos);
}

// A command line that must end in the usage text, with the error line expected ahead of it.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    // Empty when the program prints the usage without naming an error; the test then skips the
    // comparison of the first line.
    std::string firstLine;
};

// Lets the test framework print a failing row by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const UsageCase& c)
{
    return os << c.name;
}

class OrvutilUsage : public testing::TestWithParam<UsageCase> {};

// A wrong command line exits with 1 and still prints the full usage after its error line.
TEST_P(OrvutilUsage, PrintsItsLineAndTheUsage)
{
    const DriveRig rig;
    const RunResult r = orvutil(rig, GetParam().args);
    EXPECT_EQ(r.exitStatus, 1);
    const std::string& first = GetParam().firstLine;
    if (!first.empty()) {
        // Comparing one character more than the text takes in the newline, so a line that goes on
        // after the expected words fails. An output shorter than that is no problem: substr from 0
        // returns what there is.
        EXPECT_EQ(r.out.substr(0, first.size() + 1), first + "\n") << r.out;
    }
    // The newline before "usage" belongs to the expected text, so the usage starts on a line of
    // its own even when no error line comes before it.
    EXPECT_TRUE(containsInOrder(
        r.out, {"\nusage: zuldOrvutil -f <dev> -h <ignored> -s <ignored> -b <ignored> -l <ignored> <command>\n\n",
                "  commands: inquiry     -- get SCSI std inquiry + page 80\n",
                "            status      -- Read Drive Sense Data\n",
                "            checkpcl    -- (-p=PCL, -o=offset VOLSER, -c=offset checkbyte, -t=checkbyte pattern) \n"}))
        << r.out;
    // logpage works without being listed.
    EXPECT_EQ(r.out.find("logpage", r.out.find("\nusage:")), std::string::npos);
}

// An option counts as missing its value when it is the last word, as in "tur -f". With "-f" and a
// device but nothing more, the device is taken as the option's value and no command word is left,
// which prints the usage without an error line.
INSTANTIATE_TEST_SUITE_P(
    Orvutil, OrvutilUsage,
    testing::Values(
        UsageCase{"NoArguments", {}, ""}, UsageCase{"NoCommandWord", {"-f", DEV}, ""},
        UsageCase{"MissingDevice", {"tur", "-f"}, "error: missing device file for -f option"},
        UsageCase{"MissingSerial", {"tur", "-n"}, "error: missing serial number for -n option"},
        UsageCase{"MissingPcl", {"checkpcl", "-p"}, "error: missing pcl for -p option"},
        UsageCase{"MissingPclOffset", {"checkpcl", "-o"}, "error: missing pcl offset for -o option"},
        UsageCase{"MissingCheckByteOffset", {"checkpcl", "-c"}, "error: missing checkbyte offset for -c option"},
        UsageCase{"MissingPattern", {"checkpcl", "-t"}, "error: missing checkbyte pattern for -t option"},
        UsageCase{"MissingPageNumber", {"-f", DEV, "logpage"}, "error: missing page number for logpage command"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

} // namespace
