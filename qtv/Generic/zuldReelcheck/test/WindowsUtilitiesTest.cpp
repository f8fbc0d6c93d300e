// The Windows drive utilities beyond the shared cases: the products'
// failures on what the system really has, names resolved through the
// device map, and what only zuldQelutil does.
#include "WinDriveRig.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <regex>

namespace {

// The number and the text are the same for each open failure of zuldReelcheck64 tested here,
// whatever the system's own reason was.
const std::string DEVICE_ERROR = "\nSystem Error: 2 Device error\n";
const std::string SUCCESS = "\nSuccess:\n";

struct FailureCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    unsigned long exitCode;
    std::string out;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// These runs go through runPlain with no model served, so the programs meet the devices and the
// registry as the system has them.
class ProductFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ProductFailure, ReportsTheOpensFailure)
{
    const FailureCase& c = GetParam();
    const WinRun run = runPlain(c.program, c.args);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    // A failure text followed by a success message would satisfy the search above; this rules it
    // out.
    EXPECT_EQ(run.out.find("Success"), std::string::npos) << run.out;
}

// The same situations give different results: zuldReelcheck64 ends with 2 and its fixed text,
// zuldQelutil with the Windows error code and the system's message. The directory C:\windows
// serves as a name that exists but cannot be opened like a device. With "MT3", zuldReelcheck64
// looks in the device map and finds no entry, while zuldQelutil tries to open "MT3" as it stands.
INSTANTIATE_TEST_SUITE_P(
    Products, ProductFailure,
    testing::Values(
        FailureCase{"Reelcheck64NoSuchDevice", "zuldReelcheck64.exe", {"-f", "//./Tape9", "inquiry"}, 2, DEVICE_ERROR},
        FailureCase{
            "Reelcheck64AccessDenied", "zuldReelcheck64.exe", {"-f", "C:\\windows", "inquiry"}, 2, DEVICE_ERROR},
        FailureCase{"Reelcheck64DeviceMapKeyMissing", "zuldReelcheck64.exe", {"-f", "MT3", "tur"}, 2, DEVICE_ERROR},
        FailureCase{"Reelcheck64WithoutDeviceName", "zuldReelcheck64.exe", {"tur"}, 2, DEVICE_ERROR},
        FailureCase{"QelutilNoSuchDevice",
                    "zuldQelutil.exe",
                    {"-f", "//./Tape9", "load"},
                    ERROR_FILE_NOT_FOUND,
                    windowsErrorLine(ERROR_FILE_NOT_FOUND)},
        FailureCase{"QelutilAccessDenied",
                    "zuldQelutil.exe",
                    {"-f", "C:\\windows", "load"},
                    ERROR_ACCESS_DENIED,
                    windowsErrorLine(ERROR_ACCESS_DENIED)},
        FailureCase{"QelutilDeviceMapNameIsNotResolved",
                    "zuldQelutil.exe",
                    {"-f", "MT3", "tur"},
                    ERROR_FILE_NOT_FOUND,
                    windowsErrorLine(ERROR_FILE_NOT_FOUND)}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

struct MapCase {
    const char* name;
    // The order of the registry path. Names on the command line have another order: target, unit,
    // bus, port.
    int port, bus, targetId, lun;
    const char* deviceName; // in the map
    const char* given;      // on the command line
    bool served;            // the name resolves to the model's device
};

void PrintTo(const MapCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceMapName : public testing::TestWithParam<MapCase> {};

TEST_P(DeviceMapName, OpensTheDeviceTheMapNames)
{
    const MapCase& c = GetParam();
    // The entry must be in the registry before the program starts, and it is removed when the test
    // ends.
    const DeviceMapUnit unit(c.port, c.bus, c.targetId, c.lun, c.deviceName);
    const WinDriveRig rig;
    const WinRun run = rig.run("zuldReelcheck64-sim.exe", {"-f", c.given, "tur"});
    if (c.served) {
        expectOutcome(run, {0, {"Test unit ready...done\n", SUCCESS}});
    } else {
        // The word "Success" must be absent here, so a program that reports the failure and then
        // carries on does not pass.
        expectOutcome(run, {2, {DEVICE_ERROR}, {"Success"}});
    }
}

INSTANTIATE_TEST_SUITE_P(Names, DeviceMapName,
                         testing::Values(MapCase{"LowerCasePrefix", 0, 0, 3, 0, "Tape0", "mt3", true},
                                         MapCase{"AllFourNumbers", 2, 1, 3, 0, "Tape0", "MT3.0.1.2", true},
                                         MapCase{"LibraryPrefix", 0, 0, 5, 1, "Tape0", "LB5.1", true},
                                         MapCase{"OpticalPrefix", 1, 0, 2, 0, "Tape0", "op2.0.0.1", true},
                                         MapCase{"AnotherUnitOfTheMap", 0, 0, 4, 0, "Tape0", "MT3", false},
                                         MapCase{"NoNumberIsUsedUnchanged", 0, 0, 0, 0, "Tape0", "MTx", false},
                                         MapCase{"AnotherDeviceInTheMap", 0, 0, 3, 0, "Tape7", "MT3", false}),
                         [](const testing::TestParamInfo<MapCase>& info) { return info.param.name; });

TEST(DeviceMapName, ADeviceNameIsUsedUnchanged)
{
    const WinDriveRig rig;
    expectOutcome(rig.run("zuldReelcheck64-sim.exe", {"-f", WIN_DEVICE, "tur"}), {0, {SUCCESS}});
    // Windows treats both spellings as the same device, but the model is served under the exact
    // text with forward slashes. The failure shows that the name was passed on without any
    // conversion.
    expectOutcome(rig.run("zuldReelcheck64-sim.exe", {"-f", "\\\\.\\Tape0", "tur"}), {2, {DEVICE_ERROR}});
}

TEST(Qelutil, StatusShowsTheWholeSenseRecordInBase64)
{
    const WinDriveRig rig;
    const WinRun run = rig.run("zuldQelutil-sim.exe", {"-f", WIN_DEVICE, "status"}, "orvtape");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("^\nDriveSenseData: ([A-Za-z0-9+/=]*)\n$"))) << run.out;
    // 368 characters are 92 groups of four, which stand for 274 to 276 bytes depending on the
    // padding.
    EXPECT_EQ(m[1].length(), 368);
}

TEST(Qelutil, LogPageDumpsAll1024Bytes)
{
    const WinDriveRig rig;
    const WinRun run = rig.run("zuldQelutil-sim.exe", {"-f", WIN_DEVICE, "logpage", "0x0c"}, "orvtape");
    // The first row starts with the page header: page 0C, then a length of 0x0050, which is 80
    // bytes of parameters. The dump nevertheless goes on to the end of the buffer: 1024 bytes in
    // rows of 16 make 0x03F0 the last row.
    expectOutcome(run, {0, {"\nData,  Length 1024\n\n", "    0000 - 0C00 0050 ", "    03F0 - ", SUCCESS}});
}

TEST(Qelutil, ReadsAnEightyByteLabel)
{
    const WinDriveRig rig("position 2\n");
    const WinRun run = rig.run("zuldQelutil-sim.exe", {"-f", WIN_DEVICE, "readqellbl"}, "orvtape");
    expectOutcome(run, {0, {"Found QEL label: A00001\n", SUCCESS}});
}

TEST(Qelutil, AFailedLogPageIsTheDriversError)
{
    const WinDriveRig rig;
    const WinRun run = rig.run("zuldQelutil-sim.exe", {"-f", WIN_DEVICE, "logpage", "0x15"}, "orvtape");
    // This code is above 255 and is compared whole, as Windows exit codes allow. Sense key 5 with
    // asc 24 is the drive's answer to an invalid field in the command, here a page it does not
    // have.
    expectOutcome(run, {static_cast<int>(ERROR_IO_DEVICE), {windowsErrorLine(ERROR_IO_DEVICE), "Sense key 5, asc 24"}});
}

TEST(Qelutil, AnUnknownCommandSendsNothing)
{
    const WinDriveRig rig("loaded 0\n");
    // "reserve" is a command of zuldOrvutil that zuldQelutil does not know. Neither an error of
    // the system nor a success may show up in the output.
    expectOutcome(rig.run("zuldQelutil-sim.exe", {"-f", WIN_DEVICE, "reserve"}, "orvtape"),
                  {1, {"Unknown command: reserve\n"}, {"System Error", "Success"}});
}

TEST(Qelutil, UsageWithoutDeviceOrCommand)
{
    // Only the head of the usage text, up to the first command. The first run below also looks for
    // the readqellbl line further down.
    const std::string usage =
        "\nusage: zuldQelutil -f <dev> -h <ignored> -s <ignored> -b <ignored> -l <ignored> -n "
        "<serial number> <command>\n\n  commands: inquiry     -- get SCSI std inquiry + page 80\n";
    // No device is served in any of these runs; the arguments alone must lead to the usage text.
    expectOutcome(runPlain("zuldQelutil.exe", {"load"}), {1, {usage, "            readqellbl  -- Read QEL label\n"}});
    expectOutcome(runPlain("zuldQelutil.exe", {"-f", WIN_DEVICE}), {1, {usage}});
    expectOutcome(runPlain("zuldQelutil.exe", {"-f"}), {1, {"error: missing device file for -f option\n", usage}});
    expectOutcome(runPlain("zuldQelutil.exe", {"-f", WIN_DEVICE, "logpage"}),
                  {1, {"error: missing page number for logpage command\n", usage}});
}

} // namespace
