/*
 * Tests the command object alone, with no target and no device. Sense bytes are written straight
 * into the command's buffer through getSenseData(), standing in for what a driver would deliver,
 * and then read back through the accessors or the printing function. The other tests cover the
 * starting values, the data buffer, the CDB length and the transferred length.
 */
#include "SCSICommand.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ScsiCommand, StartsWithTheDocumentedValues)
{
    ScsiCommand cmd(CDBLEN_10);
    EXPECT_EQ(cmd.getCdbLength(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(cmd.getCdb()[i], 0) << i;
    }
    EXPECT_EQ(cmd.getIoData(), nullptr);
    EXPECT_EQ(cmd.getIoDataLength(), 0u);
    EXPECT_EQ(cmd.getSenseDataLength(), 32u);
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(cmd.getSenseData()[i], 0) << i;
    }
    EXPECT_EQ(cmd.getTimeOut(), 30u);
    EXPECT_EQ(cmd.getDataDirection(), SCSI_DATA_NO_XFER);
    // A command that has not run must not read as successful, so its execution status starts at 2
    // and the target and host status at 255, not at 0.
    EXPECT_EQ(cmd.getExecutionStatus(), 2);
    EXPECT_EQ(cmd.getTargetStatus(), 255);
    EXPECT_EQ(cmd.getHostStatus(), 255);
    EXPECT_FALSE(cmd.getTimeoutOccured());
    EXPECT_EQ(cmd.getAdditionalFailureCode(), 0u);
}

TEST(ScsiCommand, DataBufferIsReplacedZeroedAndCanBeDropped)
{
    ScsiCommand cmd(CDBLEN_6);
    ASSERT_EQ(cmd.setIoDataLength(16), 0);
    // The pattern makes old content visible: if the smaller buffer reused these bytes without
    // clearing them, the loop below would find 0xAA.
    std::memset(cmd.getIoData(), 0xAA, 16);
    ASSERT_EQ(cmd.setIoDataLength(8), 0);
    EXPECT_EQ(cmd.getIoDataLength(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(cmd.getIoData()[i], 0);
    }
    ASSERT_EQ(cmd.setIoDataLength(0), 0);
    EXPECT_EQ(cmd.getIoData(), nullptr);
    EXPECT_EQ(cmd.getIoDataLength(), 0u);
}

TEST(ScsiCommand, CdbLengthCanChange)
{
    ScsiCommand cmd(CDBLEN_6);
    ASSERT_EQ(cmd.setCdbLength(12), 0);
    EXPECT_EQ(cmd.getCdbLength(), 12u);
    // Index 11 is the last byte of the new length and lay outside the old 6-byte CDB.
    EXPECT_EQ(cmd.getCdb()[11], 0);
}

TEST(ScsiCommand, TheTransferredLengthIsTheBufferLessTheResidual)
{
    ScsiCommand cmd(CDBLEN_6);
    cmd.setIoDataLength(512);
    // With no residual set, the whole buffer counts as transferred. Then 512 less 412 gives 100,
    // and a residual of 600, larger than the buffer, gives 0 instead of wrapping around.
    EXPECT_EQ(cmd.getTransferredLength(), 512u);
    cmd.setResidual(412);
    EXPECT_EQ(cmd.getTransferredLength(), 100u);
    cmd.setResidual(600);
    EXPECT_EQ(cmd.getTransferredLength(), 0u);
}

struct SenseCase {
    const char* name;
    unsigned char byte0;
    bool valid;
};

class SenseValidity : public testing::TestWithParam<SenseCase> {};

// Only the low seven bits of byte 0 carry the response code. 0x80 has just the top bit and is not
// valid; 0xF0 is 0x70 with that bit added and is. Printing follows the same rule and stays silent
// for invalid sense data.
TEST_P(SenseValidity, NeedsAResponseCode)
{
    ScsiCommand cmd(CDBLEN_6);
    cmd.getSenseData()[0] = GetParam().byte0;
    EXPECT_EQ(cmd.isSenseDataValid(), GetParam().valid);
    testing::internal::CaptureStdout();
    checkAndPrintCmdSenseError(cmd);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.empty(), !GetParam().valid) << out;
}

INSTANTIATE_TEST_SUITE_P(ScsiCommand, SenseValidity,
                         testing::Values(SenseCase{"Zero", 0x00, false}, SenseCase{"ValidBitAlone", 0x80, false},
                                         SenseCase{"Current", 0x70, true}, SenseCase{"CurrentWithInfo", 0xF0, true},
                                         SenseCase{"Deferred", 0x71, true}),
                         [](const testing::TestParamInfo<SenseCase>& info) { return std::string(info.param.name); });

TEST(ScsiCommand, SenseFieldsComeFromFixedFormatBytes)
{
    ScsiCommand cmd(CDBLEN_6);
    cmd.getSenseData()[0] = 0x70;
    // The sense key is the low half of byte 2, so 0x86 gives 6 and the upper bits must be dropped.
    cmd.getSenseData()[2] = 0x86;
    cmd.getSenseData()[12] = 0x28;
    cmd.getSenseData()[13] = 0x01;
    EXPECT_EQ(cmd.getSenseKey(), 6);
    EXPECT_EQ(cmd.getASC(), 0x28);
    EXPECT_EQ(cmd.getASCQ(), 0x01);
    EXPECT_TRUE(cmd.clearSenseData());
    EXPECT_FALSE(cmd.isSenseDataValid());
    // The key reads 0 again, so clearing wipes the other bytes too and not just the response code.
    EXPECT_EQ(cmd.getSenseKey(), 0);
}

TEST(ScsiCommand, PrintsAll32SenseBytesThenTheKeyLine)
{
    ScsiCommand cmd(CDBLEN_6);
    unsigned char* s = cmd.getSenseData();
    s[0] = 0x70;
    s[2] = 0x86;
    s[7] = 0x0a;
    s[12] = 0x3a;
    s[13] = 0x02;
    testing::internal::CaptureStdout();
    checkAndPrintCmdSenseError(cmd);
    std::string expected = "\nSCSI Sense Error: 0x70 0x00 0x86 0x00 0x00 0x00 0x00 0x0a 0x00 0x00 0x00 0x00 0x3a 0x02 ";
    // The text above covers bytes 0 to 13; the 18 added here make up the full 32, each followed by
    // a space, the last one included.
    for (int i = 14; i < 32; ++i) {
        expected += "0x00 ";
    }
    // The additional codes are printed in hex without prefix or leading zero, so 0x02 appears as
    // 2.
    expected += "\nSense key 6, asc 3a, ascq 2.\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

} // namespace
