// Every command of the real zuldReelcheck against the tape-drive model:
// progress texts, data lines, sense lines, the result line, exit status,
// and what the drive was left with.
#include "ReelcheckRig.h"

#include "EbcdicTables.h"
#include "FileWait.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace {

const std::string DEV = DriveRig::DEVICE;

class CommandTest : public testing::TestWithParam<DriveCase> {};

// The rig is built from the case's state text, the program runs once against it, and its output
// and exit status are compared before the drive is looked at. A case without a check function is
// judged by its output and exit status alone.
TEST_P(CommandTest, OutputExitStatusAndDrive)
{
    const DriveCase& c = GetParam();
    const DriveRig rig = DriveRig::forState(c.state);
    // The device option goes in front, so a case lists just its command word and what follows it.
    std::vector<std::string> args{"-f", DEV};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = rig.reelcheck(args);
    expectRun(r, c.exitStatus, c.out, c.absent);
    // The check comes after the run because it reads the state the program left in the drive.
    // Calling an empty std::function would throw, hence the test.
    if (c.check) {
        c.check(rig);
    }
}

// The leading newline leaves a blank line after the progress text, so a match also proves that the
// line before it was ended.
const std::string SUCCESS = "\nSuccess:\n";
// The number in this line is also the exit status of the cases that expect it.
const std::string NOT_READY = "\nSystem Error: 46 Device not ready\n";

// The readqellbl cases fit a read of 256 bytes: the 512 hex digits are a 256-byte block and bring
// no sense line. For a mismatch, the sense information field holds the requested length minus the
// real one. The 600 digits are 300 bytes, so 256 - 300 = -44, seen as 0xff 0xff 0xff 0xd4; 0xb0 is
// 176 and means a block of 80 bytes. Log page 0x0c states 0x50 bytes after its 4-byte header,
// which gives the length 84. A label offset may reach 122, since six characters there end at byte
// 128, the size of the sense data.
INSTANTIATE_TEST_SUITE_P(
    Reelcheck, CommandTest,
    testing::Values(
        DriveCase{"LoadsAnUnloadedDrive",
                  "loaded 0\n",
                  {"load"},
                  0,
                  {"Loading tape...done\n", SUCCESS},
                  {},
                  [](const DriveRig& rig) {
                      // The drive began unloaded, so a loaded one can only come from the command.
                      const TapeDrive d = rig.drive();
                      EXPECT_TRUE(d.loaded());
                  }},
        DriveCase{"Unloads",
                  "",
                  {"unload"},
                  0,
                  {"Unloading tape...done\n", SUCCESS},
                  {},
                  [](const DriveRig& rig) {
                      // The default drive starts with a loaded cartridge, so no state text is
                      // needed to make this result meaningful.
                      const TapeDrive d = rig.drive();
                      EXPECT_FALSE(d.loaded());
                  }},
        DriveCase{"InquiryShowsIdentityWithBlanksKept",
                  "",
                  {"inquiry"},
                  0,
                  {"Retrieving inquiry data...done\n\n\tManufacturer................ZULD    \n"
                   "\tMachine Type and Model......REELDRIVE 7252  \n"
                   "\tSerial Number...............RC0001234567\n"
                   "\tDevice Specific.(FW)........1.07\n" +
                   SUCCESS},
                  {"SCSI Sense Error"}},
        DriveCase{
            "LastCommandWordWins", "", {"rewind", "inquiry"}, 0, {"Retrieving inquiry data...done"}, {"Rewinding"}},
        DriveCase{"LogPageDumpsThePageWithItsHeader",
                  "",
                  {"logpage", "0x0c"},
                  0,
                  {"Reading log sense page 0x0c...done\n", "\nLog Sense,  Length 84\n\n",
                   "            0 1  2 3  4 5  6 7  8 9  A B  C D  E F   0123456789ABCDEF\n",
                   "    0000 - 0C00 0050 0000 0008 0000 0000 002D C6C0  [...P.........-..]\n", "    0050 - ", SUCCESS}},
        DriveCase{"LogPageOfAnUnknownPageFails",
                  "",
                  {"logpage", "0x15"},
                  46,
                  {"Reading log sense page 0x15...", NOT_READY},
                  {"done", "SCSI Sense Error"}},
        DriveCase{"LogSenseOf7252",
                  "",
                  {"logsense"},
                  0,
                  {"Reading log sense page 0x02...done\nDriveCartridgeAccessSoftWriteErrorCount: 12\n"
                   "DriveCartridgeAccessHardWriteErrorCount: 1\n",
                   "Reading log sense page 0x03...done\nDriveCartridgeAccessSoftReadErrorCount: 7\n",
                   "Reading log sense page 0x0C...done\nDriveCartridgeAccessByteWriteCount: 3000000\n",
                   "WriteCompression: 100\nReadCompression: 200\nLifeTimeLoadCycles: 42\n"
                   "LifeTimeCleaningCycles: 3\nRemainingCapacity: 505675776\n",
                   "Reading log sense page 0x06...done\n", "Reading log sense page 0x3D...done\n",
                   "DriveLifetimeMounts: 311\n", "Reading log sense page 0x38...done\nNominalCapacity: 5120000000\n",
                   "Reading TapeAlert log page 0x2E...done\nTapeAlertFlags: none\n", SUCCESS},
                  {"0x31", "NonMediumErrors"}},
        DriveCase{"LogSenseOf7240",
                  "product ULTRIUM 7240\ntapealert 3 20 60\n",
                  {"logsense"},
                  0,
                  {"page 0x02...", "page 0x03...", "page 0x0C...", "page 0x06...", "page 0x3D...",
                   "Reading LTO tape usage log page 0x31...done\nNominalCapacity: 5242880000\n"
                   "RemainingCapacity: 3145728000\n",
                   "TapeAlertFlags: 0x03 0x14\n", SUCCESS},
                  {"0x38", "NonMediumErrors"}},
        DriveCase{"LogSenseOf9840",
                  "product T9840C\n",
                  {"logsense"},
                  0,
                  {"page 0x0C...", "Reading log sense page 0x06...done\nNonMediumErrors: 2\n",
                   "Reading TapeAlert log page 0x2E...done\n", SUCCESS},
                  {"0x3D", "0x38", "0x31"}},
        DriveCase{"LogSenseOfAnyOtherModel",
                  "product PLAIN DRIVE\n",
                  {"logsense"},
                  0,
                  {"page 0x02...", "page 0x03...", "page 0x0C...", "page 0x06...done\n" + SUCCESS},
                  {"0x3D", "0x38", "0x31", "0x2E", "NonMediumErrors"}},
        DriveCase{"EraseRewindsThenErases",
                  "position 2\n",
                  {"erase"},
                  0,
                  {"Rewinding drive...done\nErasing cartridge...done\n", SUCCESS},
                  {},
                  [](const DriveRig& rig) {
                      // The run starts at position 2, and an erase works from the current position
                      // onward. An empty tape therefore shows that the rewind came first;
                      // otherwise the blocks before position 2 would remain.
                      const TapeDrive d = rig.drive();
                      EXPECT_TRUE(d.tape().empty());
                  }},
        DriveCase{"Rewinds",
                  "position 3\n",
                  {"rewind"},
                  0,
                  {"Rewinding drive...done\n", SUCCESS},
                  {},
                  [](const DriveRig& rig) {
                      // Starting at position 3 keeps the test from passing on a drive that was at
                      // the beginning anyway.
                      const TapeDrive d = rig.drive();
                      EXPECT_EQ(d.position(), 0u);
                  }},
        DriveCase{"TestUnitReady", "", {"tur"}, 0, {"Test unit ready...done\n", SUCCESS}},
        DriveCase{"TestUnitReadyWithTheDrivesSerial",
                  "",
                  {"tur", "-n", "RC0001234567"},
                  0,
                  {"Test unit ready...done\n", SUCCESS}},
        DriveCase{
            "TestUnitReadyWithoutCartridge",
            "loaded 0\n",
            {"tur"},
            46,
            {"Test unit ready...\nSCSI Sense Error: 0x70 0x00 0x02 ", "Sense key 2, asc 3a, ascq 0.\n", NOT_READY},
            {"done"}},
        DriveCase{"Reserves",
                  "",
                  {"reserve"},
                  0,
                  {"Reserving drive for current host...done\n", SUCCESS},
                  {},
                  [](const DriveRig& rig) {
                      // The value is the number of the initiator that holds the drive, which is 1
                      // for a run that names none.
                      const TapeDrive d = rig.drive();
                      EXPECT_EQ(d.reservation(), 1u);
                  }},
        DriveCase{"Releases",
                  "reservation 1\n",
                  {"release"},
                  0,
                  {"Releasing drive...done\n", SUCCESS},
                  {},
                  [](const DriveRig& rig) {
                      // 0 means that nobody holds the drive. The release works here because the
                      // reservation belongs to initiator 1, the one this run uses.
                      const TapeDrive d = rig.drive();
                      EXPECT_EQ(d.reservation(), 0u);
                  }},
        DriveCase{"ReadsTheLabelOfAShortBlock",
                  "",
                  {"readqellbl"},
                  0,
                  {"Rewinding drive...done\nReading from tape...done\nFound QEL label: A00001\n",
                   "\nSCSI Sense Error: 0xf0 0x00 0x20 0x00 0x00 0x00 0xb0 ", "Sense key 0, asc 0, ascq 0.\n",
                   SUCCESS}},
        DriveCase{"ReadsAFullBlockThatIsNoLabel",
                  defaultDriveWithoutTape() + "block " + std::string(512, '0') + "\n",
                  {"readqellbl"},
                  0,
                  {"Reading from tape...done\nNo QEL label: Wrong label type.\n", SUCCESS},
                  {"SCSI Sense Error"}},
        DriveCase{"ReadsALongerBlock",
                  defaultDriveWithoutTape() + "block " + std::string(600, 'f') + "\n",
                  {"readqellbl"},
                  0,
                  {"Reading from tape...done\nNo QEL label: Wrong label type.\n",
                   "SCSI Sense Error: 0xf0 0x00 0x20 0xff 0xff 0xff 0xd4 ", SUCCESS}},
        DriveCase{"AFileMarkCountsAsRead",
                  defaultDriveWithoutTape() + "filemark\n",
                  {"readqellbl"},
                  0,
                  {"Reading from tape...done\nNo QEL label: Wrong label type.\n", "SCSI Sense Error: 0xf0 0x00 0x80 ",
                   "Sense key 0, asc 0, ascq 1.\n", SUCCESS}},
        DriveCase{"ABlankTapeIsAFailure",
                  defaultDriveWithoutTape(),
                  {"readqellbl"},
                  46,
                  {"Reading from tape...\nSCSI Sense Error: ", "Sense key 8, asc 0, ascq 5.\n", NOT_READY},
                  {"Reading from tape...done", "QEL label"}},
        DriveCase{
            "AMediumErrorWithLengthMismatchIsAFailure",
            "fault 0x08 check 3 0x11 0x00 ili\n",
            {"readqellbl"},
            46,
            {"Reading from tape...\nSCSI Sense Error: 0xf0 0x00 0x23 ", "Sense key 3, asc 11, ascq 0.\n", NOT_READY},
            {"QEL label"}},
        DriveCase{"ChecksAnEbcdicLabel",
                  "",
                  {"checkpcl", "-p", "A00001", "-o", "23", "-c", "22", "-t", "128"},
                  0,
                  {"Requesting sense data...done\n", SUCCESS}},
        DriveCase{"ComparesOnlySixCharacters",
                  "",
                  {"checkpcl", "-p", "A00001XYZ", "-o", "23", "-c", "22", "-t", "128"},
                  0,
                  {SUCCESS}},
        DriveCase{"ReportsAnotherLoadedLabel",
                  "",
                  {"checkpcl", "-p", "B00002", "-o", "23", "-c", "22", "-t", "128"},
                  1,
                  {"Requesting sense data...done\n", "\nSystem Error: 1 A00001 \n"},
                  {"Success"}},
        DriveCase{"TakesAPlainLabelWithoutCheckByte",
                  "sensebytes 40 41424331323300\n",
                  {"checkpcl", "-p", "ABC123", "-o", "40"},
                  0,
                  {SUCCESS}},
        DriveCase{"TakesAPlainLabelWhenThePatternIsMissing",
                  "sensebytes 40 41424331323300\n",
                  {"checkpcl", "-p", "ABC123", "-o", "40", "-c", "22", "-t", "64"},
                  0,
                  {SUCCESS}},
        DriveCase{"ReportsAShortLabelAsNoInfo",
                  "sensebytes 40 41420000000000\n",
                  {"checkpcl", "-p", "AB0000", "-o", "40"},
                  1,
                  {"\nSystem Error: 1 noInfo \n"}},
        DriveCase{"RefusesALabelOffsetBeyond122",
                  "",
                  {"checkpcl", "-p", "A00001", "-o", "123"},
                  1,
                  {"usage: zuldReelcheck -f <dev>"},
                  {"Requesting", "System Error", "Success"}},
        DriveCase{"RefusesACheckByteOffsetBelowMinusOne",
                  "",
                  {"checkpcl", "-p", "A00001", "-o", "3", "-c", "-2"},
                  1,
                  {"usage: zuldReelcheck -f <dev>"},
                  {"Requesting"}},
        DriveCase{
            "RefusesCheckpclWithoutLabel", "", {"checkpcl", "-o", "23"}, 1, {"usage: zuldReelcheck"}, {"Requesting"}},
        DriveCase{"ReportsAnUnknownCommand",
                  "",
                  {"frobnicate"},
                  22,
                  {"Unknown command: frobnicate\n", "\nSystem Error: 22 Device error\n"}},
        DriveCase{"ForcesADump",
                  "",
                  {"fdump"},
                  0,
                  {"Issuing force dump...", SUCCESS},
                  {"done", "error"},
                  [](const DriveRig& rig) {
                      // The saved state is plain text with one setting to a line. The newline in
                      // the search text keeps a count such as 10 from matching.
                      const TapeDrive d = rig.drive();
                      EXPECT_NE(d.save().find("forcedDumps 1\n"), std::string::npos);
                  }},
        DriveCase{"ReportsARefusedForceDump",
                  "fault 0x1d check 5 0x26 0x00\n",
                  {"fdump"},
                  46,
                  {"Issuing force dump...\nSCSI Sense Error: ", "Sense key 5, asc 26, ascq 0.\n",
                   "error forcing dump 46: Device not ready\n\nSCSI Sense Error: ", "Sense key 5, asc 26, ascq 0.\n",
                   NOT_READY}},
        DriveCase{"ReadDumpIsNotSupportedOnOtherModels",
                  "product T9840C\n",
                  {"rdump", "/nonexistent/dump"},
                  0,
                  {"Operation not supported for this type of device (0)\n", SUCCESS},
                  {"Issuing"}}),
    [](const testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

// Base64 turns 3 bytes into 4 characters, so 172 characters are 43 groups or 129 bytes, less one
// for the single padding sign: 128 bytes of sense data. The length, the start and the end are
// checked, so cut or shifted data would show.
TEST(ReelcheckStatus, SenseDataAreShownInBase64)
{
    const DriveRig rig;
    const RunResult r = rig.reelcheck({"-f", DEV, "status"});
    EXPECT_EQ(r.exitStatus, 0);
    // The matches are iterators into r.out, so r has to live as long as m is used.
    std::smatch m;
    // This has to be an ASSERT, because the lines below read group 1, which holds nothing useful
    // without a match.
    ASSERT_TRUE(
        std::regex_search(r.out, m, std::regex("Requesting sense data...done\n\nDriveSenseData: ([A-Za-z0-9+/=]*)\n")))
        << r.out;
    EXPECT_EQ(m[1].length(), 172);
    // The last group carries two zero bytes, and its padding sign shows that the third is absent.
    EXPECT_EQ(m[1].str().substr(168), "AAA=");
    // 0x70 0x00 0x00 ... : a fixed-format header without a sense key.
    EXPECT_EQ(m[1].str().substr(0, 8), "cAAAAAAA");
    EXPECT_TRUE(containsInOrder(r.out, {"DriveSenseData", "\nSuccess:\n"}));
}

// The number given has a blank at its end and the drive's has none, so the two differ: the
// comparison does not trim. The failure has exit status 1 and a line of its own instead of a
// System Error line.
TEST(ReelcheckSerial, AnotherSerialNumberEndsTheRunBeforeTestUnitReady)
{
    // Two busy answers queued for TEST UNIT READY: the open takes one, a
    // TEST UNIT READY of the command would take the other.
    const DriveRig rig("fault 0x00 status 0x08 times 2\n");
    const RunResult r = rig.reelcheck({"-f", DEV, "tur", "-n", "RC0001234567 "});
    EXPECT_EQ(r.exitStatus, 1);
    // The line names the serial number read from the drive, without the blank that was typed, and
    // so tells the user which drive answered.
    EXPECT_TRUE(containsInOrder(r.out, {"Test unit ready...", "\nSerialnumber Check Error: RC0001234567\n"})) << r.out;
    // The count in the saved fault falls by one with each answer given. One left of two means that
    // a single TEST UNIT READY reached the drive.
    EXPECT_NE(rig.drive().save().find("fault 0x00 status 0x08 times 1\n"), std::string::npos);
}

// The second argument of reelcheck is the initiator number, so two hosts can share one drive. Its
// state outlives the single runs, which is why the order of the steps matters: initiator 1
// reserves, 2 is refused, 2 releases in vain, 1 releases, and then 2 gets through.
TEST(ReelcheckReservation, AnotherInitiatorMeetsAConflictUntilRelease)
{
    const DriveRig rig;
    EXPECT_EQ(rig.reelcheck({"-f", DEV, "reserve"}, 1).exitStatus, 0);
    const RunResult conflict = rig.reelcheck({"-f", DEV, "rewind"}, 2);
    EXPECT_EQ(conflict.exitStatus, 16);
    EXPECT_TRUE(containsInOrder(conflict.out, {"Rewinding drive...", "\nSystem Error: 16 Device or resource busy\n"}))
        << conflict.out;
    // A reservation conflict is a status byte of its own and not a check condition, so there is no
    // sense data to show.
    EXPECT_EQ(conflict.out.find("SCSI Sense Error"), std::string::npos);
    // Releasing someone else's reservation changes nothing.
    EXPECT_EQ(rig.reelcheck({"-f", DEV, "release"}, 2).exitStatus, 0);
    // The release by initiator 2 ended with 0, yet the drive is still held by 1. An exit status of
    // 0 from release is thus no proof that the drive is free.
    EXPECT_EQ(rig.reelcheck({"-f", DEV, "rewind"}, 2).exitStatus, 16);
    EXPECT_EQ(rig.reelcheck({"-f", DEV, "release"}, 1).exitStatus, 0);
    EXPECT_EQ(rig.reelcheck({"-f", DEV, "rewind"}, 2).exitStatus, 0);
}

// Loading leaves a unit attention that the next command would meet as a check condition. The next
// run sends a command while opening the device, which takes the attention, so that the user's own
// command is not spoiled by it.
TEST(ReelcheckUnitAttention, TheOpenConsumesTheAttentionALoadLeaves)
{
    const DriveRig rig("loaded 0\n");
    // The rest depends on this load, so the test stops here if it fails.
    ASSERT_EQ(rig.reelcheck({"-f", DEV, "load"}).exitStatus, 0);
    // Sense key 6 is a unit attention, and 0x28 0x00 reports that the medium may have changed. It
    // must still be pending between the two runs, or the second would prove nothing.
    EXPECT_NE(rig.drive().save().find("attention 6 0x28 0x00"), std::string::npos);
    const RunResult r = rig.reelcheck({"-f", DEV, "tur"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(r.out.find("SCSI Sense Error"), std::string::npos);
    // The attention is gone from the drive although the output did not mention it, so it was taken
    // without a message.
    EXPECT_EQ(rig.drive().save().find("attention"), std::string::npos);
}

// A transfer carries at most 65536 bytes. 100000 bytes therefore need one full transfer and a rest
// of 34464, which is 0x86a0, read at offset 0x10000.
TEST(ReelcheckReadDump, ReadsA100000ByteDumpInTwoTransfers)
{
    const DriveRig rig;
    const std::string file = rig.dir().file("dump.bin");
    const RunResult r = rig.reelcheck({"-f", DEV, "rdump", file});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_TRUE(containsInOrder(
        r.out, {"Issuing read dump...", "Total dump data length is 100000.\n", "Total number of transfers is 2.\n",
                "Transfering dump data...", "Current transfer number is 1.\n",
                "Reading mode 1, buffer 0, offset 0x0, size0x10000\n", "Wrote 65536 bytes.\n",
                "Current transfer number is 2.\n", "Reading mode 1, buffer 0, offset 0x10000, size0x86a0\n",
                "Wrote 34464 bytes.\n", "\nSuccess:\n"}))
        << r.out;
    const std::string dump = readWholeFile(file);
    // The size is settled first, so that the loop compares exactly the expected bytes and cannot
    // pass on an empty file.
    ASSERT_EQ(dump.size(), 100000u);
    for (std::size_t i = 0; i < dump.size(); ++i) {
        // The cast is needed where char is signed: a byte of 0x80 or more would be negative and
        // differ from the expected value. As that value is computed from the offset in the whole
        // dump, a second transfer written in the wrong place is found too.
        ASSERT_EQ(static_cast<unsigned char>(dump[i]), TapeDrive::dumpByte(i)) << "byte " << i;
    }
}

// 131072 is twice 65536. The number of transfers must stay 2, with a full second one, and must not
// be rounded up to a third that is empty.
TEST(ReelcheckReadDump, AnExactMultipleNeedsNoPartialTransfer)
{
    const DriveRig rig("dump 131072\n");
    const RunResult r = rig.reelcheck({"-f", DEV, "rdump", rig.dir().file("dump.bin")});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(containsInOrder(r.out, {"Total number of transfers is 2.\n", "offset 0x10000, size0x10000\n"}))
        << r.out;
    EXPECT_EQ(readWholeFile(rig.dir().file("dump.bin")).size(), 131072u);
}

// The directory "missing" does not exist, so the open fails with errno 2, which becomes the exit
// status. The message about the file goes to standard error, while the result line stays on
// standard output.
TEST(ReelcheckReadDump, AFileThatCannotBeOpenedIsAFailureWithItsErrno)
{
    const DriveRig rig;
    const RunResult r = rig.reelcheck({"-f", DEV, "rdump", rig.dir().file("missing/dump.bin")});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("Open dump file failed.: No such file or directory"), std::string::npos) << r.err;
    EXPECT_TRUE(containsInOrder(r.out, {"\nSystem Error: 2 No such file or directory\n"})) << r.out;
    EXPECT_EQ(r.out.find("Success"), std::string::npos);
}

// On Linux /dev/full can be opened, but writing to it fails with errno 28. This reaches the write
// error without filling a disk.
TEST(ReelcheckReadDump, AFailedWriteIsAFailureWithItsErrno)
{
    const DriveRig rig;
    const RunResult r = rig.reelcheck({"-f", DEV, "rdump", "/dev/full"});
    EXPECT_EQ(r.exitStatus, 28);
    EXPECT_TRUE(containsInOrder(r.out, {"error 28 writing to dump file: No space left on device\n",
                                        "\nSystem Error: 28 No space left on device\n"}))
        << r.out;
    EXPECT_EQ(r.out.find("Success"), std::string::npos);
}

// 0x3c is the READ BUFFER command, which fetches the dump. Its check condition ends with status
// 46, as for the other commands, and not with an errno of the dump file.
TEST(ReelcheckReadDump, AFailedBufferReadIsAFailure)
{
    const DriveRig rig("fault 0x3c check 4 0x44 0x00 times 0\n");
    const RunResult r = rig.reelcheck({"-f", DEV, "rdump", rig.dir().file("dump.bin")});
    EXPECT_EQ(r.exitStatus, 46);
    EXPECT_TRUE(containsInOrder(r.out, {"Issuing read dump...", "Sense key 4, asc 44, ascq 0.\n", NOT_READY})) << r.out;
}

TEST(ReelcheckOpen, ANodeThatCannotBeOpenedReportsTheOpensError)
{
    const DriveRig rig;
    const RunResult r = rig.reelcheck({"-f", "/dev/sg-not-there", "tur"});
    EXPECT_EQ(r.exitStatus, 2);
    // The whole output is compared, which shows that no progress text is printed before the device
    // is open.
    EXPECT_EQ(r.out, "\nSystem Error: 2 No such file or directory\n");
}

// 0x12 is INQUIRY, which is sent during the open. Host status 3 is a timeout and gives exit status
// 110 when a command meets it, but a failure in this phase is reported as 2 with the text "Device
// error".
TEST(ReelcheckOpen, AFailedFirstInquiryIsADeviceError)
{
    const DriveRig rig("fault 0x12 host 3\n");
    const RunResult r = rig.reelcheck({"-f", DEV, "inquiry"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "\nSystem Error: 2 Device error\n");
}

// The variable makes the sg driver report version 20000, which is 2.0.0. The open refuses it, with
// the same result line as a failed first inquiry.
TEST(ReelcheckOpen, AnOldDriverSendsNothing)
{
    const DriveRig rig("loaded 0\n");
    // run takes the complete command line, unlike reelcheck, so that env can be put in front and
    // set the variable for this one process.
    const RunResult r =
        rig.run({ZULD_REELCHECK_PATH, "-f", DEV, "load"}, 1, DEV, {"/usr/bin/env", "ZULD_SCSI_SG_VERSION=20000"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "\nSystem Error: 2 Device error\n");
    // The exit status alone would not show whether the load was sent. The drive began unloaded,
    // and it must still be so.
    EXPECT_FALSE(rig.drive().loaded());
}

} // namespace
