/*
 * Checks how a type 0x31 request reads its frame and how it answers an order code that the
 * emulator does not carry out. The first two tests need no connection, while the fixture tests
 * attach a host link, run the request and compare what reaches the host byte by byte. Message ids
 * come from the link's host table, so the expected id has to be tracked across requests.
 */
#include "PLFRequest31.h"

#include "LM6261MessageFactory.h"
#include "LmHostFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Frame = LmTestHost::Frame;

TEST(PLFRequest31, AccessorsReadTheirOffsets)
{
    Frame f(64);
    // Each byte holds its offset plus 0x80, so an accessor that is one position off gives a
    // different value. The largest is 63 + 0x80 = 0xBF, which fits a byte, and the set high bit
    // also exposes a value returned as signed.
    for (std::size_t i = 0; i < f.size(); ++i) {
        f[i] = static_cast<std::uint8_t>(i + 0x80);
    }
    PLFRequest31 r(f.data(), static_cast<unsigned>(f.size()), "10.0.0.1", 1);
    EXPECT_EQ(r.getTailFormat(), 0x80 + 20);
    EXPECT_EQ(r.getTailOpt1(), 0x80 + 21);
    EXPECT_EQ(r.getTailOpt2(), 0x80 + 22);
    EXPECT_EQ(r.getTailOpt3(), 0x80 + 23);
    EXPECT_EQ(r.getPathGroupId()[0], 0x80 + 24);
    EXPECT_EQ(r.getPathGroupId()[10], 0x80 + 34);
    EXPECT_EQ(r.getChannelAdapter(), 0x80 + 35);
    EXPECT_EQ(r.getPLFCommand()[0], 0x80 + 38);
    EXPECT_EQ(r.getPLFCommand()[17], 0x80 + 55);
    EXPECT_EQ(r.getLastTailFormat()[0], 0x80 + 56);
    EXPECT_EQ(r.getChannelAddress()[0], 0x80 + 60);
}

TEST(PLFRequest31, FactoryBuildsItForType0x31)
{
    Frame f = LmTestHost::frame(0x31, Frame(44, 0), 1, 2, 3);
    std::unique_ptr<LM6261Message> m(
        LM6261MessageFactory().createMessage(f.data(), static_cast<unsigned>(f.size()), "10.0.0.1", 1));
    EXPECT_NE(dynamic_cast<PLFRequest31*>(m.get()), nullptr);
}

class PLFRequest31Answer : public LmHostFixture {};

// What the host gets for an order the emulator does not carry out: one
// initial response with ERA 0x29, the request's id, drive 0xFF and the serial
// field one EBCDIC blank and five NULs.
TEST_F(PLFRequest31Answer, UnknownOrderGetsERA0x29)
{
    struct Case {
        const char* name;
        Frame frame;
    };
    auto order = [](std::uint8_t code) {
        Block block{};
        block[0] = code;
        block[1] = 0x80;
        for (int i = 3; i < 9; ++i) {
            block[i] = 0xE5;
        }
        return plfFrame(block, 7, 3, 2, 0x07000011u);
    };
    // The id comes before the 2 here but last in plfFrame; both ways the request carries id
    // 0x07000011.
    Frame headerOnly = LmTestHost::frame(0x31, {}, 7, 3, 0x07000011u, 2);
    const Case cases[] = {
        {"order 0x04", order(0x04)}, {"order 0x07", order(0x07)}, {"order 0x19", order(0x19)},
        {"order 0xFF", order(0xFF)}, {"order 0x00", order(0x00)}, {"frame without order block", headerOnly},
    };
    // Read once and then raised by one per case, so a request that used up a second id would make
    // the next case fail.
    std::uint32_t expectedId = link.hostTable().getLastMessageId(7);
    for (const Case& c : cases) {
        PLFRequest31 request(c.frame.data(), static_cast<unsigned>(c.frame.size()), HOST, 40000);
        request.setHostLink(&link);
        EXPECT_EQ(request.execute(), 0) << c.name;
        std::vector<Frame> got = answers();
        ASSERT_EQ(got.size(), 1u) << c.name;
        ++expectedId;
        Frame expected(48, 0);
        // The length leaves out the first two bytes: 48 - 2 = 46.
        expected[1] = 46;
        expected[2] = 0xFE;
        expected[3] = 7;
        expected[4] = 3;
        expected[14] = 0x41;
        expected[15] = 0xFF;
        expected[16] = static_cast<std::uint8_t>(expectedId >> 24);
        expected[17] = static_cast<std::uint8_t>(expectedId >> 16);
        expected[18] = static_cast<std::uint8_t>(expectedId >> 8);
        expected[19] = static_cast<std::uint8_t>(expectedId);
        expected[20] = 0x07;
        expected[23] = 0x11;
        // The header-only frame ends before the channel adapter byte, so zero is expected instead
        // of a byte read past its end.
        expected[35] = c.frame.size() > CHANNEL_ADAPTER ? CHANNEL_ADAPTER_VALUE : 0;
        expected[36] = 0x29;
        expected[42] = 0x40;
        EXPECT_EQ(got[0], expected) << c.name << ": " << LmTestHost::hex(got[0]);
    }
}

TEST_F(PLFRequest31Answer, UnknownOrderSendsNoCompletion)
{
    Block block{};
    block[0] = 0x04;
    Frame f = plfFrame(block, 1, 0, 0, 0x01000001u);
    PLFRequest31 request(f.data(), static_cast<unsigned>(f.size()), HOST, 40000);
    request.setHostLink(&link);
    // execute is not called first, so a frame arriving within the 300 ms could only come from
    // postExecute.
    EXPECT_EQ(request.postExecute(nullptr, nullptr, 5, 0), 0);
    EXPECT_TRUE(host->collect(1, std::chrono::milliseconds(300)).empty());
}

} // namespace
