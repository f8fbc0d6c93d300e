/*
 * Runs order 0x0C through the shared fixture and checks its printed line, its single answer and
 * the empty list of server requests. A second test needs no fixture and reads the two categories
 * straight from a hand-made block.
 */
#include "PLFSetDeviceCategory0C.h"

#include "CategoryOrderFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SetDeviceCategory0CTest : public CategoryOrderFixture {};

// The server keeps no device categories: the order is reported on standard
// output, acknowledged, and the server hears nothing of it.
TEST_F(SetDeviceCategory0CTest, ReportsTheCategoriesAndAcknowledges)
{
    struct Case {
        std::uint16_t fill;
        std::uint16_t mount;
        std::string volser;
        const char* line;
    };
    const Case cases[] = {
        {0x0100, 0x0200, "JA0001", "Origin: 3, Dest: 2, Drive: 1 - 0x100:0x200\n"},
        {0x0000, 0xFFFF, "", "Origin: 3, Dest: 2, Drive: 1 - 0x0:0xffff\n"},
        {0xFF10, 0x0001, "A\"B;\\", "Origin: 3, Dest: 2, Drive: 1 - 0xff10:0x1\n"},
    };
    for (const Case& c : cases) {
        // Each case starts afresh, and the message id is fetched before the order runs because the
        // expected answer is built from it.
        ASSERT_NO_FATAL_FAILURE(start(""));
        const std::uint32_t id = nextMessageId();
        // Bytes 9-10, the target category of other orders, mean nothing here.
        Frame frame = request(0x0C, 0x80, c.volser, 0x1234, c.fill, c.mount);
        // Capturing encloses only execute, so the exact comparison sees nothing but the order's
        // own output.
        testing::internal::CaptureStdout();
        execute(frame);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        const std::vector<Frame> got = answers();
        ASSERT_EQ(got.size(), 1u) << c.line;
        EXPECT_EQ(LmTestHost::hex(got[0]), LmTestHost::hex(initialResponse(frame, id, 0x00, 0, ""))) << c.line;
        expectRequests({}, c.line);
    }
}

TEST(SetDeviceCategory0C, CategoriesAreReadBigEndianFromTheirBytes)
{
    // Fill is at bytes 11-12 and mount at 13-14. The neighbours are all different, so reading one
    // byte too early would give 0xBB12 instead of 0x1234.
    const byte block[18] = {0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB, 0x12, 0x34, 0xFE, 0xDC, 0x77, 0x88, 0x99};
    PLFSetDeviceCategory0C order(block, sizeof block, nullptr);
    EXPECT_EQ(order.getFillCategory(), 0x1234);
    EXPECT_EQ(order.getMountCategory(), 0xFEDC);
}

} // namespace
