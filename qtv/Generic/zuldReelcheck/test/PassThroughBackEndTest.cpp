// The Windows pass-through back end's own rules: address names, the
// device map lookup, the status table and the outcome of one request.
#include "SCSITargetWin32.h"

#include "SCSICommand.h"
#include "SCSITargetCommon.h"
#include "WinDriveRig.h"

#include <gtest/gtest.h>

namespace {

// One name and how it must be read; the address counts only when isAddress is true.
struct NameCase {
    const char* name;
    const char* given;
    bool isAddress;
    AddressName address;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddressNames : public testing::TestWithParam<NameCase> {};

TEST_P(AddressNames, AreReadAsTargetLunBusPort)
{
    const NameCase& c = GetParam();
    // The 99s show that parts left out of a name are written as zero: "MT3" must give 3, 0, 0, 0,
    // not 3, 99, 99, 99.
    AddressName read{99, 99, 99, 99};
    EXPECT_EQ(parseAddressName(c.given, read), c.isAddress);
    if (c.isAddress) {
        EXPECT_EQ(read.targetId, c.address.targetId);
        EXPECT_EQ(read.lun, c.address.lun);
        EXPECT_EQ(read.bus, c.address.bus);
        EXPECT_EQ(read.port, c.address.port);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, AddressNames,
                         testing::Values(NameCase{"TargetAlone", "MT3", true, {3, 0, 0, 0}},
                                         NameCase{"LowerCase", "mt3", true, {3, 0, 0, 0}},
                                         NameCase{"AllFour", "MT3.0.1.2", true, {3, 0, 1, 2}},
                                         NameCase{"Library", "Lb4.2", true, {4, 2, 0, 0}},
                                         NameCase{"Optical", "oP1.0.7", true, {1, 0, 7, 0}},
                                         NameCase{"NoNumber", "MTx", false, {}}, NameCase{"TooShort", "MT", false, {}},
                                         NameCase{"OtherPrefix", "TA3", false, {}},
                                         NameCase{"TapeDeviceName", "Tape0", false, {}}),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(DeviceMapKey, NamesPortBusTargetAndUnit)
{
    // The registry path nests the other way round from the name: port and bus first, then target
    // and unit.
    EXPECT_EQ(deviceMapKey({3, 0, 1, 2}),
              "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 2\\Scsi Bus 1\\Target Id 3\\Logical Unit Id 0");
}

TEST(ResolveDeviceName, AnAddressNameBecomesTheMapsDevice)
{
    const DeviceMapUnit unit(2, 1, 3, 0, "Tape4");
    EXPECT_EQ(resolveDeviceName("MT3.0.1.2"), "//./Tape4");
    // Nothing is mapped on port 1, so the lookup fails and the name comes back as it was given.
    EXPECT_EQ(resolveDeviceName("MT3.0.1.1"), "MT3.0.1.1");
}

TEST(ResolveDeviceName, OtherNamesStay)
{
    const DeviceMapUnit unit(0, 0, 3, 0, "Tape4");
    EXPECT_EQ(resolveDeviceName("//./MT3"), "//./MT3");
    EXPECT_EQ(resolveDeviceName("\\\\.\\Tape0"), "\\\\.\\Tape0");
    EXPECT_EQ(resolveDeviceName("MTx"), "MTx");
    EXPECT_EQ(resolveDeviceName("MT"), "MT");
    // The one name here that is an address finds Tape4, which shows that the others stay because
    // of their form and not because the map is empty.
    EXPECT_EQ(resolveDeviceName("mt3"), "//./Tape4");
}

TEST(ResolveDeviceName, ALongNameIsCutTo255Characters)
{
    // The cut applies to names that are not addresses too.
    EXPECT_EQ(resolveDeviceName(std::string(300, 'x').c_str()), std::string(255, 'x'));
}

TEST(ReadScsiDeviceName, AMissingKeyIsTheRegistrysError)
{
    std::string name = "before";
    // A failed lookup returns the registry's own code and leaves the caller's string untouched.
    EXPECT_EQ(readScsiDeviceName({9, 0, 0, 9}, name), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(name, "before");
}

struct StatusCase {
    bool sent;
    unsigned char scsiStatus;
    int expected;
};

// Good and intermediate status give 0, check condition 46, busy and reservation conflict 16, and
// other statuses tried here 2. A request that was not sent gives 2 even with status 0x00.
class PassThroughStatusTable : public testing::TestWithParam<StatusCase> {};

TEST_P(PassThroughStatusTable, MapsTheScsiStatus)
{
    EXPECT_EQ(passThroughStatus(GetParam().sent, GetParam().scsiStatus), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Statuses, PassThroughStatusTable,
                         testing::Values(StatusCase{true, 0x00, 0}, StatusCase{true, 0x10, 0},
                                         StatusCase{true, 0x02, 46}, StatusCase{true, 0x08, 16},
                                         StatusCase{true, 0x18, 16}, StatusCase{true, 0x28, 2},
                                         StatusCase{true, 0x04, 2}, StatusCase{false, 0x00, 2}),
                         [](const testing::TestParamInfo<StatusCase>& info) {
                             // Test names must be unique, and status 0x00 occurs twice, so the
                             // prefix tells the rows apart. The number is decimal: 0x18 becomes
                             // "SentStatus24".
                             return std::string(info.param.sent ? "Sent" : "Failed") + "Status" +
                                    std::to_string(info.param.scsiStatus);
                         });

TEST(OpenFailureStatus, BusyAndNotReadyAreTheirOwn)
{
    EXPECT_EQ(openFailureStatus(ERROR_BUSY), 16);
    EXPECT_EQ(openFailureStatus(ERROR_NOT_READY), 46);
    EXPECT_EQ(openFailureStatus(ERROR_ACCESS_DENIED), 2);
    EXPECT_EQ(openFailureStatus(ERROR_FILE_NOT_FOUND), 2);
}

TEST(StoreOutcome, ARequestLongerThanTheTimeOutFailsEvenWhenGood)
{
    ScsiCommand cmd(CDBLEN_6);
    cmd.setTimeOut(720);
    // One second over the limit of 720 outweighs a good status: the result is 2 and the host
    // status 5, while the target status stays as the device gave it.
    EXPECT_EQ(storeOutcome(cmd, true, 0x00, 721, ERROR_SUCCESS), 2);
    EXPECT_TRUE(cmd.getTimeoutOccured());
    EXPECT_EQ(cmd.getHostStatus(), 5);
    EXPECT_EQ(cmd.getExecutionStatus(), 2);
    EXPECT_EQ(cmd.getTargetStatus(), 0x00);
}

TEST(StoreOutcome, ARequestWithinItsTimeOutKeepsTheDevicesStatus)
{
    ScsiCommand cmd(CDBLEN_6);
    cmd.setTimeOut(720);
    // Exactly 720 is still in time, so the limit itself does not count as a time-out and the
    // reservation conflict decides the result.
    EXPECT_EQ(storeOutcome(cmd, true, 0x18, 720, ERROR_SUCCESS), 16);
    EXPECT_FALSE(cmd.getTimeoutOccured());
    EXPECT_EQ(cmd.getHostStatus(), 255);
    EXPECT_EQ(cmd.getTargetStatus(), 0x18);
    EXPECT_EQ(cmd.getAdditionalFailureCode(), 0u);
}

TEST(StoreOutcome, AFailedRequestKeepsTheWindowsError)
{
    ScsiCommand cmd(CDBLEN_6);
    errno = 0;
    EXPECT_EQ(storeOutcome(cmd, false, 0x00, 0, ERROR_IO_DEVICE), 2);
    EXPECT_EQ(cmd.getAdditionalFailureCode(), static_cast<unsigned long>(ERROR_IO_DEVICE));
    // The same command object is used again: a later success must clear the error code of the
    // failed request before it.
    EXPECT_EQ(storeOutcome(cmd, true, 0x00, 0, ERROR_SUCCESS), 0);
    EXPECT_EQ(cmd.getAdditionalFailureCode(), 0u);
}

TEST(PassThroughTarget, NothingIsSentWithoutAnOpenDevice)
{
    ScsiTarget target;
    ScsiCmdInquiry inquiry(0, false, 36);
    // A mark left in the sense area shows that it is cleared even when the request is refused for
    // lack of an open device, so old sense cannot be taken for new.
    inquiry.getSenseData()[0] = 0x70;
    EXPECT_EQ(target.scsiExecCDB(inquiry), 11);
    EXPECT_EQ(inquiry.getSenseData()[0], 0);
}

TEST(PassThroughTarget, AnOpenWithoutANameFailsAndStaysClosed)
{
    ScsiTarget target;
    EXPECT_EQ(target.openDevice(0, 3, 0, 0, nullptr), 2);
    EXPECT_EQ(target.getDeviceHandle(), INVALID_HANDLE_VALUE);
    char empty[] = "";
    // An empty name is refused like a null one, and closing a target that never opened still
    // returns 0.
    EXPECT_EQ(target.openDevice(0, 3, 0, 0, empty), 2);
    EXPECT_EQ(target.closeDevice(), 0);
}

// What the back end puts into the record, as the device layer receives it.
TEST(PassThroughRecord, CarriesDirectionLengthTimeOutAndSenseArea)
{
    const WinDriveRig rig("loaded 0\n");
    const WinRun run = rig.run("zuldReelcheck64-sim.exe", {"-f", WIN_DEVICE, "load"});
    // The exit code and the log mean something only if the program ended, so the test stops here
    // otherwise.
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u) << run.out;
    // The log is compared whole, so an added, missing or reordered request fails. The load is
    // preceded by a test unit ready and two inquiries of 36 and 30 bytes; direction 1 goes with
    // data coming in, direction 2 with length 0.
    EXPECT_EQ(rig.requestLog(), "cdb 0x00 direction 2 length 0 timeout 33 sense 32 at 60\n"
                                "cdb 0x12 direction 1 length 36 timeout 303 sense 32 at 60\n"
                                "cdb 0x12 direction 1 length 30 timeout 303 sense 32 at 60\n"
                                "cdb 0x1b direction 2 length 0 timeout 723 sense 32 at 60\n");
}

} // namespace
