// The SCSI generic back end: its status tables, the request it hands the
// driver, and its outcomes against the model in process.
#include "SCSITargetLinux.h"
#include "CommonCommands.h"
#include "DeviceIo.h"
#include "ModelDeviceIo.h"
#include "SCSITargetCommon.h"
#include "TapeDrive.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <scsi/sg.h>

namespace {

TEST(SCSITargetLinux, TranslatesHostStatus)
{
    // The index is the host status and the value its expected translation, so host status 3 gives
    // 5. Below, 0x0103 has the low byte 3 and must give 5 as well.
    const unsigned char expected[] = {0, 1, 10, 5, 1, 11, 8, 12, 7, 12, 12, 12};
    for (unsigned int status = 0; status < sizeof expected; ++status) {
        EXPECT_EQ(translateHostadapterStatus(status), expected[status]) << status;
    }
    EXPECT_EQ(translateHostadapterStatus(0x0103), 5) << "only the low byte counts";
}

// One row for sgExecutionStatus(). `masked` is the SCSI status byte shifted right by one bit, as
// the sg driver reports it: 0x18 becomes 0x0C.
struct StatusCase {
    const char* name;
    int provisional;
    unsigned int masked;
    unsigned int host;
    int result;
};

std::ostream& operator<<(std::ostream& os, const StatusCase& c)
{
    return os << c.name;
}

class ExecutionStatus : public testing::TestWithParam<StatusCase> {};

// The order of the rules matters. A provisional status of 0 wins over everything, and the masked
// status is looked at before the host status: masked 1 with host 3 gives 46, while host 3 alone
// gives 110.
TEST_P(ExecutionStatus, FirstRuleThatFits)
{
    const StatusCase& c = GetParam();
    EXPECT_EQ(sgExecutionStatus(c.provisional, c.masked, c.host), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    SCSITargetLinux, ExecutionStatus,
    testing::Values(StatusCase{"Clean", 0, 0, 0, 0}, StatusCase{"CleanIgnoresStatus", 0, 1, 3, 0},
                    StatusCase{"CheckCondition", 2, 1, 0, 46}, StatusCase{"CheckConditionBeatsTimeOut", 2, 1, 3, 46},
                    StatusCase{"ConditionMet", 2, 2, 0, 0}, StatusCase{"IntermediateConditionMet", 2, 5, 0, 0},
                    StatusCase{"Busy", 2, 4, 0, 16}, StatusCase{"ReservationConflict", 2, 0x0C, 0, 16},
                    StatusCase{"TaskSetFull", 2, 0x14, 0, 16}, StatusCase{"BusBusy", 2, 0, 2, 16},
                    StatusCase{"TimeOut", 2, 0, 3, 110}, StatusCase{"SoftError", 2, 0, 11, 16},
                    StatusCase{"Other", 2, 0, 7, 5}, StatusCase{"Intermediate", 2, 8, 0, 5}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// Records what the back end asks and answers from a script.
class RecordingDeviceIo : public DeviceIo {
public:
    int version = ScsiGeneric::LOWEST_VERSION;
    bool versionFails = false;
    bool ioFails = false;
    // A copy of the request as it came in, taken before the answer is written. Its data pointer
    // still refers to the command's own buffer, so it is only good while that command lives.
    sg_io_hdr_t seen{};
    std::vector<unsigned char> seenCdb;
    unsigned char status = 0, masked = 0;
    unsigned short hostStatus = 0, driverStatus = 0;
    int resid = 0;
    int ioCalls = 0;

    int open(const char*, int) override { return 7; }
    int close(int) override { return 0; }
    ssize_t read(int, void*, std::size_t) override { return -1; }
    int ioctl(int, unsigned long request, void* argument) override
    {
        // The version is stored even when the call is made to fail, so a caller has to look at the
        // return value.
        if (request == SG_GET_VERSION_NUM) {
            *static_cast<int*>(argument) = version;
            return versionFails ? -1 : 0;
        }
        // A zeroed answer places the drive at host, bus, target and LUN 0.
        if (request == SG_GET_SCSI_ID) {
            std::memset(argument, 0, sizeof(sg_scsi_id));
            return 0;
        }
        // The version and address queries have returned by now, so the counter covers only the
        // remaining requests, which are treated as SG_IO.
        ++ioCalls;
        sg_io_hdr_t& h = *static_cast<sg_io_hdr_t*>(argument);
        seen = h;
        // The bytes are copied because cmdp points into the command object.
        seenCdb.assign(h.cmdp, h.cmdp + h.cmd_len);
        if (ioFails) {
            errno = EIO;
            return -1;
        }
        h.status = status;
        h.masked_status = masked;
        h.host_status = hostStatus;
        h.driver_status = driverStatus;
        h.resid = resid;
        // One nonzero status is enough to raise the check flag; a driver status of 6 alone does
        // it. The masked status and the residual do not count.
        h.info = (status | hostStatus | driverStatus) != 0 ? SG_INFO_CHECK : 0;
        return 0;
    }
};

class BackEnd : public testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/dev/sg0";
        ASSERT_EQ(target.openDevice(0, 0, 0, 0, name), 0);
        // Opening the target already sends commands of its own, so the counter starts again from
        // zero for the test.
        io.ioCalls = 0;
    }

    // Must stay declared before the target, which is constructed with it, so that it is built
    // first and destroyed last.
    RecordingDeviceIo io;
    ScsiTarget target{io};
};

TEST_F(BackEnd, HandsTheDriverTheCommandAsIs)
{
    ScsiCmdLoadUnload load(true);
    EXPECT_EQ(target.scsiExecCDB(load), 0);
    EXPECT_EQ(io.seen.interface_id, 'S');
    EXPECT_EQ(io.seen.dxfer_direction, SG_DXFER_NONE);
    EXPECT_EQ(io.seen.dxfer_len, 0u);
    EXPECT_EQ(io.seen.dxferp, nullptr);
    // The header counts in milliseconds, while the command's timeout is in seconds: 720 s here,
    // and the default 30 s for the write below.
    EXPECT_EQ(io.seen.timeout, 720u * 1000u);
    EXPECT_EQ(io.seen.mx_sb_len, 32);
    EXPECT_EQ(io.seen.cmd_len, 6);
    EXPECT_EQ(io.seenCdb, (std::vector<unsigned char>{0x1B, 0, 0, 0, 1, 0}));

    ScsiCmdLogSense log(1, 0x0C, 0, 512);
    EXPECT_EQ(target.scsiExecCDB(log), 0);
    EXPECT_EQ(io.seen.dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(io.seen.dxfer_len, 512u);
    // The driver gets the command's own buffer, not a copy, so the data lands where getIoData()
    // reads it.
    EXPECT_EQ(io.seen.dxferp, log.getIoData());

    const unsigned char data[4] = {1, 2, 3, 4};
    ScsiCmdWrite write(data, 4);
    EXPECT_EQ(target.scsiExecCDB(write), 0);
    EXPECT_EQ(io.seen.dxfer_direction, SG_DXFER_TO_DEV);
    EXPECT_EQ(io.seen.timeout, 30000u);
}

TEST_F(BackEnd, AnOldOrMissingDriverSendsNothing)
{
    ScsiCmdTestUnitReady tur;
    // The device was opened with an acceptable version. Lowering it only now shows that the
    // version is checked again on each execution, not just on opening.
    io.version = ScsiGeneric::LOWEST_VERSION - 1;
    EXPECT_EQ(target.scsiExecCDB(tur), ScsiGeneric::NO_DRIVER);
    io.version = ScsiGeneric::LOWEST_VERSION;
    io.versionFails = true;
    EXPECT_EQ(target.scsiExecCDB(tur), ScsiGeneric::NO_DRIVER);
    EXPECT_EQ(io.ioCalls, 0);
    EXPECT_EQ(tur.getExecutionStatus(), 2) << "the command is not touched";
    // A target that was never opened gives the same result as a missing driver.
    ScsiTarget closed(io);
    EXPECT_EQ(closed.scsiExecCDB(tur), ScsiGeneric::NO_DRIVER);
}

TEST_F(BackEnd, AnAdapterTimeOut)
{
    // The result comes from the raw host status 3, which gives 110, while getHostStatus() returns
    // its translation, 5.
    io.hostStatus = 3;
    ScsiCmdRewind rewind;
    EXPECT_EQ(target.scsiExecCDB(rewind), 110);
    EXPECT_TRUE(rewind.getTimeoutOccured());
    EXPECT_EQ(rewind.getHostStatus(), 5);
    EXPECT_EQ(rewind.getExecutionStatus(), 110);
}

TEST_F(BackEnd, ADriverTimeOutIsAFailure)
{
    // With host and masked status both 0, the result falls through to 5, unlike the 110 of an
    // adapter timeout. The timeout is still flagged, and the raw driver status is kept as the
    // additional failure code.
    io.driverStatus = 6;
    ScsiCmdRewind rewind;
    EXPECT_EQ(target.scsiExecCDB(rewind), 5);
    EXPECT_TRUE(rewind.getTimeoutOccured());
    EXPECT_EQ(rewind.getAdditionalFailureCode(), 6u);
}

TEST_F(BackEnd, AFailedRequestIsAFailure)
{
    // Here the ioctl itself returns -1, so there are no statuses to evaluate; the result is 5 with
    // no timeout flagged.
    io.ioFails = true;
    ScsiCmdTestUnitReady tur;
    EXPECT_EQ(target.scsiExecCDB(tur), 5);
    EXPECT_FALSE(tur.getTimeoutOccured());
}

TEST_F(BackEnd, StoresStatusAndResidual)
{
    io.status = 0x18;
    io.masked = 0x0C;
    // 256 bytes requested less 100 not delivered leaves 156. Later the same command runs again
    // with a residual of 1000, which must give 0 and not wrap around below zero.
    io.resid = 100;
    ScsiCmdRead read(256);
    EXPECT_EQ(target.scsiExecCDB(read), 16);
    EXPECT_EQ(read.getTargetStatus(), 0x18);
    EXPECT_EQ(read.getHostStatus(), 0);
    EXPECT_EQ(read.getTransferredLength(), 156u);
    io.status = 0;
    io.masked = 0;
    io.resid = 1000;
    EXPECT_EQ(target.scsiExecCDB(read), 0);
    EXPECT_EQ(read.getTransferredLength(), 0u) << "a residual beyond the buffer counts as nothing delivered";
}

TEST(SCSITargetLinuxOnModel, ACheckConditionCarriesItsSense)
{
    TempDir dir;
    // The added line comes after the default state and wins over its loaded setting, so the drive
    // answers Test Unit Ready with a check condition.
    std::ofstream(dir.file("drive.state")) << TapeDrive::defaultState() << "loaded 0\n";
    ModelDeviceIo model(ServedDevices(ServedDevices::parseTable("/dev/sg0=tape:" + dir.file("drive.state")), 1,
                                      ServedDevices::DEFAULT_SG_VERSION));
    ScsiTarget target(model);
    char name[] = "/dev/sg0";
    ASSERT_EQ(target.openDevice(0, 0, 0, 0, name), 0);
    ScsiCmdTestUnitReady tur;
    EXPECT_EQ(target.scsiExecCDB(tur), 46);
    EXPECT_TRUE(tur.isSenseDataValid());
    EXPECT_EQ(tur.getSenseKey(), 2);
    EXPECT_EQ(tur.getASC(), 0x3A);
    EXPECT_EQ(tur.getTargetStatus(), 0x02);
    target.closeDevice();
}

TEST(SCSITargetLinuxOnModel, AMissingNodeFailsTheOpenWithItsErrno)
{
    // An empty table serves no device, so the open fails with ENOENT. The driver name is kept even
    // so, which lets a message name the node.
    ModelDeviceIo model(ServedDevices({}, 1, ServedDevices::DEFAULT_SG_VERSION));
    ScsiTarget target(model);
    char name[] = "/dev/sg7";
    EXPECT_EQ(target.openDevice(0, 0, 0, 0, name), ScsiGeneric::OPEN_FAILED);
    EXPECT_EQ(target.getSystemError(), ENOENT);
    EXPECT_EQ(std::string(target.getDriverName()), "/dev/sg7");
}

} // namespace
