/*
 * Checks the SCSI command classes without a drive, by building command objects and comparing their
 * bytes with literal values. A table of rows covers the constructors through one parameterised
 * test; the single tests after it cover the setters and the decoding of answers. An answer is
 * played by writing into the command's own data buffer, and setExecutionStatus(0) then marks the
 * command as having succeeded. Nothing is sent to a device at any point.
 */
#include "CommonCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// One row of the constructor table. The row holds a factory instead of a finished command, so the
// object is built inside the running test and not while the table is being filled.
struct BuilderCase {
    const char* name;
    std::function<std::shared_ptr<ScsiCommand>()> make;
    std::vector<unsigned char> cdb;
    ScsiDataDirection direction;
    std::size_t length;
    unsigned long timeOut;
};

// Lets gtest name the row in its messages; without it the raw bytes of the struct would be
// printed.
std::ostream& operator<<(std::ostream& os, const BuilderCase& c)
{
    return os << c.name;
}

class Builders : public testing::TestWithParam<BuilderCase> {};

// The length is asserted first because the next line copies getCdbLength() bytes from the command:
// a wrong length ends the test there instead of giving a confusing byte comparison.
TEST_P(Builders, FillTheCdbDirectionLengthAndTimeOut)
{
    const BuilderCase& c = GetParam();
    const std::shared_ptr<ScsiCommand> cmd = c.make();
    ASSERT_EQ(cmd->getCdbLength(), c.cdb.size());
    EXPECT_EQ(std::vector<unsigned char>(cmd->getCdb(), cmd->getCdb() + cmd->getCdbLength()), c.cdb);
    EXPECT_EQ(cmd->getDataDirection(), c.direction);
    EXPECT_EQ(cmd->getIoDataLength(), c.length);
    EXPECT_EQ(cmd->getTimeOut(), c.timeOut);
}

// Returns a factory that constructs a T from the stored arguments. The arguments are captured by
// value, so they outlive the table row's expression, but an array decays to a pointer and only
// that pointer is kept. The types are deduced from the literals, which is why the suffixes in the
// rows matter: 256u reaches the constructor as unsigned int.
template <typename T, typename... A>
std::function<std::shared_ptr<ScsiCommand>()> make(A... args)
{
    return [=]() { return std::shared_ptr<ScsiCommand>(std::make_shared<T>(args...)); };
}

// Lives at namespace scope because the Write row's factory keeps just a pointer to it and uses it
// later.
const unsigned char WRITE_DATA[] = {1, 2, 3};

// Multi-byte fields are big-endian. LogSense puts page control 1 in the top two bits of byte 2, so
// 1 << 6 | 0x0C gives 0x4C, and its length 512 becomes 0x02 0x00. The variable read spreads 256
// over bytes 2 to 4 as 0, 1, 0. ReadBuffer's mode 0x0B appears as 3, as bit 3 does not reach the
// command block. The six-byte mode commands turn length 0 into 255, in both the block and the data
// length. The last argument supplies the test names, which must be unique.
INSTANTIATE_TEST_SUITE_P(
    CommonCommands, Builders,
    testing::Values(
        BuilderCase{"TestUnitReady", make<ScsiCmdTestUnitReady>(), {0, 0, 0, 0, 0, 0}, SCSI_DATA_NO_XFER, 0, 30},
        BuilderCase{"RequestSense", make<ScsiCmdRequestSense>(128), {0x03, 0, 0, 0, 128, 0}, SCSI_DATA_IN, 128, 30},
        BuilderCase{"LogSense",
                    make<ScsiCmdLogSense>(1, 0x0C, 0x0102, 512),
                    {0x4D, 0, 0x4C, 0, 0, 0x01, 0x02, 0x02, 0x00, 0},
                    SCSI_DATA_IN,
                    512,
                    30},
        BuilderCase{"Load", make<ScsiCmdLoadUnload>(true), {0x1B, 0, 0, 0, 1, 0}, SCSI_DATA_NO_XFER, 0, 720},
        BuilderCase{"Unload", make<ScsiCmdLoadUnload>(false), {0x1B, 0, 0, 0, 0, 0}, SCSI_DATA_NO_XFER, 0, 720},
        BuilderCase{"Rewind", make<ScsiCmdRewind>(), {0x01, 0, 0, 0, 0, 0}, SCSI_DATA_NO_XFER, 0, 720},
        BuilderCase{"LongErase", make<ScsiCmdErase>(), {0x19, 1, 0, 0, 0, 0}, SCSI_DATA_NO_XFER, 0, 14400},
        BuilderCase{"VariableRead", make<ScsiCmdRead>(256u), {0x08, 0, 0, 1, 0, 0}, SCSI_DATA_IN, 256, 30},
        BuilderCase{"Write", make<ScsiCmdWrite>(WRITE_DATA, 3u), {0x0A, 0, 0, 0, 3, 0}, SCSI_DATA_OUT, 3, 30},
        BuilderCase{"Reserve", make<ScsiCmdReserve>(), {0x16, 0, 0, 0, 0, 0}, SCSI_DATA_NO_XFER, 0, 30},
        BuilderCase{"Release", make<ScsiCmdRelease>(), {0x17, 0, 0, 0, 0, 0}, SCSI_DATA_NO_XFER, 0, 30},
        BuilderCase{"ReadBuffer",
                    make<ScsiCmdReadBuffer>(0x0B, 2, 0x010203ul, 0x10000ul),
                    {0x3C, 3, 2, 1, 2, 3, 1, 0, 0, 0},
                    SCSI_DATA_IN,
                    0x10000,
                    30},
        BuilderCase{"WriteBuffer",
                    make<ScsiCmdWriteBuffer>(5, 1, 4ul, 8ul),
                    {0x3B, 5, 1, 0, 0, 4, 0, 0, 8, 0},
                    SCSI_DATA_OUT,
                    8,
                    300},
        BuilderCase{"SendDiagnosticWithPage",
                    make<ScsiCmdSendDiagnostic>(true, false, 8),
                    {0x1D, 0x10, 0, 0, 8, 0},
                    SCSI_DATA_OUT,
                    8,
                    30},
        BuilderCase{"SendDiagnosticSelfTestHasNoDataPhase",
                    make<ScsiCmdSendDiagnostic>(false, true, 0),
                    {0x1D, 0x04, 0, 0, 0, 0},
                    SCSI_DATA_NO_XFER,
                    0,
                    30},
        BuilderCase{"ReceiveDiagnostic",
                    make<ScsiCmdReceiveDiagnostic>(0x0120),
                    {0x1C, 0, 0, 1, 0x20, 0},
                    SCSI_DATA_IN,
                    0x120,
                    30},
        BuilderCase{"ModeSense",
                    make<ScsiCmdModeSense6>(true, 2, 0x0F, 12),
                    {0x1A, 0x08, 0x8F, 0, 12, 0},
                    SCSI_DATA_IN,
                    12,
                    30},
        BuilderCase{"ModeSenseOfLength0Takes255",
                    make<ScsiCmdModeSense6>(false, 0, 0, 0),
                    {0x1A, 0, 0, 0, 255, 0},
                    SCSI_DATA_IN,
                    255,
                    30},
        BuilderCase{"ModeSelectOfLength0Sends255",
                    make<ScsiCmdModeSelect6>(0),
                    {0x15, 0x10, 0, 0, 255, 0},
                    SCSI_DATA_OUT,
                    255,
                    30},
        BuilderCase{
            "ReadCapacity", make<ScsiCmdReadCapacity>(), {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, SCSI_DATA_IN, 128, 30},
        BuilderCase{"PersistentReserveIn",
                    make<ScsiCmdPersReserveIn>(true),
                    {0x5E, 1, 0, 0, 0, 0, 0, 4, 0, 0},
                    SCSI_DATA_IN,
                    1024,
                    30},
        BuilderCase{"ReportLuns",
                    make<ScsiCmdReportLuns>(0x01020304ul),
                    {0xA0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0},
                    SCSI_DATA_IN,
                    0x01020304,
                    30}),
    [](const testing::TestParamInfo<BuilderCase>& info) { return std::string(info.param.name); });

// Page code and page control share byte 2, so each setter has to mask. Starting from 0x4C, page
// code 0x2E gives 0x40 | 0x2E = 0x6E, and page control 3 then gives 0xC0 | 0x2E = 0xEE. A new
// transfer length must change the data length along with the block.
TEST(CommonCommands, LogSenseSettersKeepTheOtherBits)
{
    ScsiCmdLogSense cmd(1, 0x0C, 0, 512);
    cmd.setPageCode(0x2E);
    EXPECT_EQ(cmd.getCdb()[2], 0x6E);
    cmd.setPageControl(3);
    EXPECT_EQ(cmd.getCdb()[2], 0xEE);
    cmd.setParameterPointer(0x1234);
    EXPECT_EQ(cmd.getCdb()[5], 0x12);
    EXPECT_EQ(cmd.getCdb()[6], 0x34);
    ASSERT_EQ(cmd.setTransferLength(64), 0);
    EXPECT_EQ(cmd.getCdb()[8], 64);
    EXPECT_EQ(cmd.getIoDataLength(), 64u);
}

// The length field 0x0190 does not count the four header bytes, so the whole page is 0x190 + 4 =
// 0x194. Until the status is 0 the buffer does not count as an answer and the length is 0.
TEST(CommonCommands, PageLengthIsTheWholePageOnlyAfterSuccess)
{
    ScsiCmdLogSense cmd(1, 0x02, 0, 512);
    cmd.getIoData()[2] = 0x01;
    cmd.getIoData()[3] = 0x90;
    EXPECT_EQ(cmd.getPageLength(), 0);
    cmd.setExecutionStatus(0);
    EXPECT_EQ(cmd.getPageLength(), 0x194);
}

// Offset 0x12345678 loses its top byte and is stored as 34 56 78, while 0x10000 fits and becomes
// 01 00 00. Mode 0x0A is stored as 2.
TEST(CommonCommands, BufferSettersUseTheLow24Bits)
{
    ScsiCmdReadBuffer cmd(1, 0, 0, 4);
    cmd.setMode(0x0A);
    cmd.setBufferId(7);
    cmd.setOffset(0x12345678ul);
    ASSERT_EQ(cmd.setParameterListLength(0x10000ul), 0);
    EXPECT_EQ(std::vector<unsigned char>(cmd.getCdb(), cmd.getCdb() + 10),
              (std::vector<unsigned char>{0x3C, 2, 7, 0x34, 0x56, 0x78, 0x01, 0x00, 0x00, 0}));
    EXPECT_EQ(cmd.getIoDataLength(), 0x10000u);
}

// The two flags are separate bits of byte 1, 0x10 for the page and 0x04 for the self-test, so
// clearing one leaves the other. The direction follows the parameter length: 8 bytes go out, and
// length 0 means no data phase.
TEST(CommonCommands, SendDiagnosticSetters)
{
    ScsiCmdSendDiagnostic cmd(false, false, 0);
    cmd.setPageFlag(true);
    cmd.setSelfTestFlag(true);
    EXPECT_EQ(cmd.getCdb()[1], 0x14);
    cmd.setSelfTestFlag(false);
    EXPECT_EQ(cmd.getCdb()[1], 0x10);
    cmd.setParameterLength(8);
    EXPECT_EQ(cmd.getCdb()[4], 8);
    EXPECT_EQ(cmd.getDataDirection(), SCSI_DATA_OUT);
    cmd.setParameterLength(0);
    EXPECT_EQ(cmd.getDataDirection(), SCSI_DATA_NO_XFER);
}

// The flag is only remembered by the object; byte 4 keeps the unload value 0 given by the
// constructor.
TEST(CommonCommands, LoadDriveIsKeptApartFromTheCdb)
{
    ScsiCmdLoadUnload cmd(false);
    cmd.setLoadDrive(true);
    EXPECT_TRUE(cmd.getLoadDrive());
    EXPECT_EQ(cmd.getCdb()[4], 0);
}

// Page control 1 joins page code 0x3F as 0x40 | 0x3F = 0x7F. The setters treat length 0 as the
// constructors do, giving 255.
TEST(CommonCommands, ModeSetters)
{
    ScsiCmdModeSense6 sense(false, 0, 0x3F, 20);
    sense.setDBDFlag(true);
    sense.setPageControl(1);
    EXPECT_EQ(sense.getCdb()[1], 0x08);
    EXPECT_EQ(sense.getCdb()[2], 0x7F);
    sense.setTransferLength(0);
    EXPECT_EQ(sense.getIoDataLength(), 255u);
    ScsiCmdModeSelect6 select(10);
    select.setTransferLength(0);
    EXPECT_EQ(select.getCdb()[4], 255);
}

// The buffer has an 8-byte header and four 8-byte entries. The list length 32 in the header gives
// the count, 32 / 8 = 4.
TEST(CommonCommands, ReportLunsDecodesEachAddressMethod)
{
    ScsiCmdReportLuns cmd(8 + 4 * 8);
    unsigned char* d = cmd.getIoData();
    d[3] = 32; // four LUNs
    // The top two bits of an entry's first byte select the address method, here 0 to 3 in order.
    // Method 1 keeps the low 14 bits, so 0x4123 gives 0x0123; method 2 keeps the low five bits of
    // the second byte, so 0x3F gives 0x1F; method 3 gives 0.
    const unsigned char entries[4][2] = {{0x00, 0x05}, {0x41, 0x23}, {0x80, 0x3F}, {0xC0, 0x01}};
    for (int i = 0; i < 4; ++i) {
        d[8 + 8 * i] = entries[i][0];
        d[9 + 8 * i] = entries[i][1];
    }
    cmd.setExecutionStatus(0);
    EXPECT_EQ(cmd.getNumberOfAttachedLuns(), 4u);
    EXPECT_EQ(cmd.getAttachedLun(1), 0x4123000000000000ull);
    EXPECT_EQ(cmd.getAddressMethod(2), 2);
    EXPECT_EQ(cmd.getLunViaAddressMethod(0), 5u);
    EXPECT_EQ(cmd.getLunViaAddressMethod(1), 0x0123u);
    EXPECT_EQ(cmd.getLunViaAddressMethod(2), 0x1Fu);
    EXPECT_EQ(cmd.getLunViaAddressMethod(3), 0u);
    // An entry the buffer does not hold reads as nothing.
    EXPECT_EQ(cmd.getAttachedLun(4), 0u);
}

} // namespace
