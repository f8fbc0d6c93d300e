// The target's common part against the tape-drive model in process.
#include "CommonCommands.h"
#include "ModelDeviceIo.h"
#include "SCSITargetCommon.h"
#include "TapeDrive.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Serves one modelled drive at /dev/sg0 from a state file. A test calls io() first, which writes
// the file, and then builds its target on the returned model, which must outlive the target.
class TargetOnModel : public testing::Test {
protected:
    ModelDeviceIo io(const std::string& extraState)
    {
        std::ofstream(state_) << TapeDrive::defaultState() << extraState;
        return ModelDeviceIo(
            ServedDevices(ServedDevices::parseTable("/dev/sg0=tape:" + state_), 1, ServedDevices::DEFAULT_SG_VERSION));
    }

    TempDir dir_;
    // Built from dir_, so it has to stay declared after it.
    std::string state_ = dir_.file("drive.state");
    char name_[16] = "/dev/sg0";
};

TEST_F(TargetOnModel, OpenReadsAddressAndIdentity)
{
    // The address line reads host, bus, target, LUN. The zeros passed to openDevice() below are
    // replaced by what the device reports: 2, 1, 3 and 4.
    ModelDeviceIo model = io("vendor ABC\naddress 2 1 3 4\n");
    ScsiTarget target(model);
    ASSERT_EQ(target.openDevice(0, 0, 0, 0, name_), 0);
    EXPECT_EQ(target.getHostAdapterId(), 2);
    EXPECT_EQ(target.getBusNumber(), 1);
    EXPECT_EQ(target.getTargetId(), 3u);
    EXPECT_EQ(target.getLun(), 4u);
    // Inquiry fields keep their fixed width: the vendor is padded with spaces to 8 characters and
    // the model to 16.
    EXPECT_EQ(std::string(target.getVendorName()), "ABC     ");
    EXPECT_EQ(std::string(target.getModelName()), "REELDRIVE 7252  ");
    EXPECT_EQ(std::string(target.getFirmwareVersion()), "1.07");
    EXPECT_EQ(std::string(target.getSerialNumberInquiry()), "RC0001234567");
    EXPECT_EQ(target.getDeviceTyp(), 0x01);
    EXPECT_TRUE(target.getAreInquiryDataSet());
    EXPECT_EQ(target.closeDevice(), 0);
    EXPECT_EQ(model.openCount(), 0u);
}

TEST_F(TargetOnModel, OpenWithoutCompleteAddressOpensNothing)
{
    ModelDeviceIo model = io("");
    ScsiTarget target(model);
    target.setHostAdapterId(0);
    target.setTargetId(3);
    target.setBusNumber(0);
    // All but the LUN is set, and the LUN still holds its initial 255. The open must be refused
    // before the device is touched, hence the open count of 0.
    target.setDriverName("/dev/sg0");
    EXPECT_EQ(target.openDevice(), ScsiTarget::ADDRESS_INCOMPLETE);
    EXPECT_EQ(model.openCount(), 0u);
    target.setLun(0);
    EXPECT_EQ(target.openDevice(), 0);
    EXPECT_EQ(model.openCount(), 1u);
    EXPECT_EQ(target.openDevice(), 0); // already open
    // The second open succeeds without opening the node again; a count of 2 would mean a leaked
    // handle.
    EXPECT_EQ(model.openCount(), 1u);
    target.closeDevice();
}

TEST_F(TargetOnModel, TheOpeningTestUnitReadyConsumesAUnitAttention)
{
    // A unit attention is reported once. Opening sends its own Test Unit Ready, which takes it, so
    // the caller's first command gets 0.
    ModelDeviceIo model = io("attention 6 0x29 0x00\n");
    ScsiTarget target(model);
    ASSERT_EQ(target.openDevice(0, 0, 0, 0, name_), 0);
    ScsiCmdTestUnitReady tur;
    EXPECT_EQ(target.scsiExecCDB(tur), 0);
    target.closeDevice();
}

TEST_F(TargetOnModel, AFailedFirstInquiryClosesTheDevice)
{
    // The fault applies to opcode 0x12, Inquiry, so the node opens but the first inquiry fails.
    // The target must close the node itself: the handle is back at -1 and nothing stays open.
    ModelDeviceIo model = io("fault 0x12 check 4 0x44 0x00\n");
    ScsiTarget target(model);
    EXPECT_EQ(target.openDevice(0, 0, 0, 0, name_), ScsiTarget::INITIAL_INQUIRY_FAILED);
    EXPECT_EQ(target.getDeviceHandle(), -1);
    EXPECT_EQ(model.openCount(), 0u);
}

TEST_F(TargetOnModel, SerialCheckComparesWholeStrings)
{
    // The trailing space belongs to the serial. It is neither trimmed nor ignored, so "SN-42" does
    // not match and "SN-42 " does.
    ModelDeviceIo model = io("serial SN-42 \n");
    ScsiTarget target(model);
    ASSERT_EQ(target.openDevice(0, 0, 0, 0, name_), 0);
    target.setSerialNumberExpected("SN-42");
    EXPECT_EQ(target.checkSerialNumber(), ScsiTarget::SERIAL_MISMATCH);
    target.setSerialNumberExpected("SN-42 ");
    EXPECT_EQ(target.checkSerialNumber(), 0);
    target.closeDevice();
}

TEST_F(TargetOnModel, ASerialPageOf30BytesOrMoreKeepsThePreviousSerial)
{
    // This serial has exactly 30 characters, one more than the longest that is still accepted. The
    // stored serial then stays as it was, and the check compares against that, not against what
    // the drive sent.
    ModelDeviceIo model = io("serial ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\n");
    ScsiTarget target(model);
    ASSERT_EQ(target.openDevice(0, 0, 0, 0, name_), 0);
    EXPECT_EQ(std::string(target.getSerialNumberInquiry()), "");
    target.setSerialNumberExpected("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(target.checkSerialNumber(), ScsiTarget::SERIAL_MISMATCH);
    target.setSerialNumberExpected("");
    EXPECT_EQ(target.checkSerialNumber(), 0);
    target.closeDevice();
}

TEST_F(TargetOnModel, ASerialIsCutAtTheBytesReceived)
{
    // 29 characters: the page says 29, 26 of them arrive in 30 bytes.
    ModelDeviceIo model = io("serial ABCDEFGHIJKLMNOPQRSTUVWXYZ012\n");
    ScsiTarget target(model);
    ASSERT_EQ(target.openDevice(0, 0, 0, 0, name_), 0);
    // The 4-byte page header takes its share of the 30 bytes, which leaves 26 characters, A to Z.
    EXPECT_EQ(std::string(target.getSerialNumberInquiry()), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    target.closeDevice();
}

TEST_F(TargetOnModel, RefreshAndSerialCheckReturnAFailureUnchanged)
{
    ModelDeviceIo model = io("");
    ScsiTarget target(model);
    ASSERT_EQ(target.openDevice(0, 0, 0, 0, name_), 0);
    // Appended only after the open, which needs a working inquiry. The model takes up the changed
    // file, so the next inquiry fails with busy status 0x08, and both calls pass on its 16 instead
    // of reporting a mismatch.
    std::ofstream(state_, std::ios::app) << "fault 0x12 status 0x08\n";
    EXPECT_EQ(target.refreshInquiryData(), 16);
    EXPECT_EQ(target.checkSerialNumber(), 16);
    target.closeDevice();
}

TEST(ScsiTarget, ConstructedUnknown)
{
    ScsiTarget t;
    // 255 marks an address part as not set, which is what lets openDevice() tell an incomplete
    // address from a valid 0.
    EXPECT_EQ(t.getHostAdapterId(), 255);
    EXPECT_EQ(t.getTargetId(), 255u);
    EXPECT_EQ(t.getLun(), 255u);
    EXPECT_EQ(t.getBusNumber(), 255);
    EXPECT_EQ(t.getDeviceTyp(), 255);
    EXPECT_EQ(t.getBusyBit(), 1);
    EXPECT_EQ(t.getLengthTargetId(), 1);
    EXPECT_EQ(t.getLengthLun(), 1);
    EXPECT_EQ(t.getDeviceHandle(), -1);
    EXPECT_FALSE(t.getAreInquiryDataSet());
    EXPECT_EQ(std::string(t.getDriverName()), "");
}

// The busy bit is left out of the comparison, while names and the LUN length count. Names are
// compared exactly, so "ABC" differs from the padded "ABC     ".
TEST(ScsiTarget, CopiesCompareEqualWhateverTheirBusyBits)
{
    ScsiTarget a;
    a.setVendorName("ABC     ");
    a.setTargetId(3);
    ScsiTarget b(a);
    EXPECT_TRUE(a == b);
    b.setBusyBit(0);
    EXPECT_TRUE(a == b);
    b.setVendorName("ABC");
    EXPECT_FALSE(a == b);
    ScsiTarget c;
    c = a;
    c.setLengthLun(4);
    EXPECT_FALSE(a == c);
}

TEST(ScsiTarget, OrderIsByAdapterTargetLunBus)
{
    ScsiTarget a, b;
    a.setHostAdapterId(0);
    b.setHostAdapterId(0);
    a.setTargetId(1);
    b.setTargetId(2);
    // The LUNs are set against the target order: a has target 1 and LUN 9, b has target 2 and LUN
    // 0, and a still comes first. Once the targets are equal, the LUN decides and b comes first.
    a.setLun(9);
    b.setLun(0);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    b.setTargetId(1);
    EXPECT_TRUE(b < a);
}

TEST(ScsiCmdInquiry, PageCodeSetsTheVitalProductDataBit)
{
    ScsiCmdInquiry standard(0, false, 36);
    EXPECT_EQ(standard.getCdb()[1], 0);
    EXPECT_EQ(standard.getCdb()[2], 0);
    EXPECT_EQ(standard.getCdb()[4], 36);
    EXPECT_EQ(standard.getTimeOut(), 300u);
    EXPECT_EQ(standard.getDataDirection(), SCSI_DATA_IN);
    ScsiCmdInquiry page(0x80, false, 30);
    EXPECT_EQ(page.getCdb()[1], 1);
    EXPECT_EQ(page.getCdb()[2], 0x80);
    // Page code 0 clears the bit in byte 1 and so means standard inquiry data. To ask for vital
    // product data page 0, the flag must be set after the page code, as done next.
    page.setPageCode(0);
    EXPECT_EQ(page.getCdb()[1], 0);
    page.setEnableVitalProductDataFlag(true);
    EXPECT_EQ(page.getCdb()[1], 1);
    // Changing the transfer length also resizes the data buffer, which keeps the two in step.
    ASSERT_EQ(page.setTransferLength(96), 0);
    EXPECT_EQ(page.getIoDataLength(), 96u);
}

} // namespace
