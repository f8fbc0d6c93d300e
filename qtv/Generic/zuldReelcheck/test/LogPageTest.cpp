// Log-page access and the page printers over pages built byte by byte.
#include "commonUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// One log parameter as page() writes it. The value's size goes into a single byte, so it must not
// exceed 255 bytes.
struct Parameter {
    unsigned short code;
    std::vector<unsigned char> value;
};

// A page with the given parameters; `pageLength` overrides the length
// field (-1: the real one).
std::vector<unsigned char> page(unsigned char code, const std::vector<Parameter>& parameters, int pageLength = -1)
{
    // The last two header bytes are placeholders until the parameters are in and the length is
    // known.
    std::vector<unsigned char> out{code, 0, 0, 0};
    for (const Parameter& p : parameters) {
        out.push_back(static_cast<unsigned char>(p.code >> 8));
        out.push_back(static_cast<unsigned char>(p.code));
        // The control byte stays zero in these pages; the length byte comes next and counts the
        // value alone, without the four bytes before it.
        out.push_back(0x00);
        out.push_back(static_cast<unsigned char>(p.value.size()));
        out.insert(out.end(), p.value.begin(), p.value.end());
    }
    // The length field leaves out the four header bytes: a page with one 4-byte value has 12 bytes
    // and says 8. An override changes the field alone, and the bytes behind the claimed end stay
    // in the buffer.
    const std::size_t length = pageLength < 0 ? out.size() - 4 : static_cast<std::size_t>(pageLength);
    out[2] = static_cast<unsigned char>(length >> 8);
    out[3] = static_cast<unsigned char>(length);
    return out;
}

// Writes value big-endian in width bytes, filling from the end: be(5, 2) is 00 05. Higher bytes
// that do not fit are dropped. Width must be at most 8, because a shift by 64 bits is undefined.
std::vector<unsigned char> be(unsigned long long value, std::size_t width)
{
    std::vector<unsigned char> out(width);
    for (std::size_t i = 0; i < width; ++i) {
        out[width - 1 - i] = static_cast<unsigned char>(value >> (8 * i));
    }
    return out;
}

// Collects what a printer writes to standard output, so that whole reports can be compared as one
// string.
std::string captured(const std::function<void()>& print)
{
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

// The first parameter follows the header at 4. It takes 4 + 2 bytes, putting the second at 10, and
// that one takes 4 + 4, putting the third at 18. Offset 0 can mean "not found" because the header
// always occupies it.
TEST(LogPage, FindsParametersByCode)
{
    std::vector<unsigned char> p = page(0x02, {{0x0001, be(5, 2)}, {0x0003, be(12, 4)}, {0x0006, be(1, 1)}});
    EXPECT_EQ(getParameterOffset(p.data(), p.size(), 0x0001), 4);
    EXPECT_EQ(getParameterOffset(p.data(), p.size(), 0x0003), 10);
    EXPECT_EQ(getParameterOffset(p.data(), p.size(), 0x0006), 18);
    EXPECT_EQ(getParameterOffset(p.data(), p.size(), 0x0002), 0);
    EXPECT_EQ(getAttributeValue(p.data(), p.size(), 0x0003), 12u);
    EXPECT_TRUE(isAttributeSupported(p.data(), p.size(), 0x0006));
    EXPECT_FALSE(isAttributeSupported(p.data(), p.size(), 0x0007));
}

// The empty parameter starts at 12 and its four bytes end exactly at the page end, 16, so the walk
// must accept a header with nothing behind it. Its value 0 looks like that of a missing parameter;
// only isAttributeSupported tells them apart.
TEST(LogPage, ALastParameterOfLengthZeroIsSeen)
{
    std::vector<unsigned char> p = page(0x0C, {{0x0000, be(7, 4)}, {0x0100, {}}});
    EXPECT_EQ(getParameterOffset(p.data(), p.size(), 0x0100), 12);
    EXPECT_EQ(getAttributeValue(p.data(), p.size(), 0x0100), 0u);
    EXPECT_TRUE(isAttributeSupported(p.data(), p.size(), 0x0100));
}

// The page claims 8 + 4 = 12 bytes but 11 are passed, so even the parameter's intact start is
// ignored. The printer still writes both lines, with 0 for what it could not find.
TEST(LogPage, APageLongerThanTheDataHeldYieldsNoParameters)
{
    std::vector<unsigned char> p = page(0x02, {{0x0003, be(12, 4)}});
    EXPECT_EQ(getParameterOffset(p.data(), p.size() - 1, 0x0003), 0);
    EXPECT_EQ(captured([&] { printWriteErrors(p.data(), p.size() - 1); }),
              "DriveCartridgeAccessSoftWriteErrorCount: 0\nDriveCartridgeAccessHardWriteErrorCount: 0\n");
}

// Length 8 ends the page at byte 12, exactly where parameter 0x0006 begins.
TEST(LogPage, TheWalkEndsWithThePageNotWithTheBuffer)
{
    // The buffer holds a parameter beyond the page's own length: it is not part of the page.
    std::vector<unsigned char> p = page(0x02, {{0x0003, be(12, 4)}, {0x0006, be(9, 4)}}, 8);
    EXPECT_EQ(getAttributeValue(p.data(), p.size(), 0x0003), 12u);
    EXPECT_EQ(getParameterOffset(p.data(), p.size(), 0x0006), 0);
}

// Length 14 ends the page at byte 18. The second parameter starts at 12 and would need to reach
// 20, so it is dropped while the first is still readable.
TEST(LogPage, AParameterCutByThePageEndIsNotUsed)
{
    std::vector<unsigned char> p = page(0x02, {{0x0003, be(12, 4)}, {0x0006, be(9, 4)}}, 14);
    EXPECT_EQ(getParameterOffset(p.data(), p.size(), 0x0006), 0);
    EXPECT_EQ(getAttributeValue(p.data(), p.size(), 0x0003), 12u);
}

// A header takes four bytes, so three are not enough to read the length field. A null pointer with
// size 0 must return before any access.
TEST(LogPage, ABufferWithoutHeaderHoldsNothing)
{
    unsigned char three[3] = {0x02, 0, 0};
    EXPECT_EQ(getParameterOffset(three, sizeof three, 0), 0);
    EXPECT_EQ(getParameterOffset(nullptr, 0, 0), 0);
}

// A 1 in the fourth of eight bytes is 2 to the power 32, which also shows that values are not cut
// to 32 bits. In the longer value, 0xAA lies before the last eight bytes and has no effect.
TEST(LogPage, ValuesAreBigEndianAndLongOnesKeepTheirLastEightBytes)
{
    std::vector<unsigned char> p =
        page(0x0C, {{0x0000, {0, 0, 0, 1, 0, 0, 0, 0}}, {0x0001, {0xAA, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02}}});
    EXPECT_EQ(getAttributeValue(p.data(), p.size(), 0x0000), 4294967296ull);
    EXPECT_EQ(getAttributeValue(p.data(), p.size(), 0x0001), 0x0102ull);
}

// 0x00 | 0x04 gives 0x04, so a flag counts as set whichever byte carries the bit. A missing flag
// reads as 0, just like a clear one.
TEST(LogPage, TapeAlertValueIsTheOrOfItsBytes)
{
    std::vector<unsigned char> p = page(0x2E, {{0x0003, {0x00, 0x04}}, {0x0005, {0x00}}});
    EXPECT_EQ(getTapeAlertValue(p.data(), p.size(), 3), 0x04);
    EXPECT_EQ(getTapeAlertValue(p.data(), p.size(), 5), 0);
    EXPECT_EQ(getTapeAlertValue(p.data(), p.size(), 9), 0);
}

// Builds the four byte counters, 8 bytes each: a is received from the host, b written to tape, c
// read from tape and d sent to the host. Note that the read pair has the tape side first.
std::vector<Parameter> sequential(long long a, long long b, long long c, long long d)
{
    return {{0x0000, be(static_cast<unsigned long long>(a), 8)},
            {0x0001, be(static_cast<unsigned long long>(b), 8)},
            {0x0002, be(static_cast<unsigned long long>(c), 8)},
            {0x0003, be(static_cast<unsigned long long>(d), 8)}};
}

// The ratio is divided as integers before it is scaled: 300 / 200 = 1 gives 100, not 150, and 250
// / 100 = 2 gives 200. Parameter 0x0100 drives the cleaning line and 0x8001 the load cycles.
TEST(LogPage, SequentialAccessLinesAndIntegerCompression)
{
    std::vector<Parameter> params = sequential(300, 200, 100, 250);
    params.push_back({0x0100, be(1, 1)});
    params.push_back({0x8001, be(42, 4)});
    std::vector<unsigned char> p = page(0x0C, params);
    EXPECT_EQ(captured([&] { printSequentialAccess(p.data(), p.size()); }),
              "DriveCartridgeAccessByteWriteCount: 300\nBytesTransferedFromHost: 300\nBytesWrittenToTape: 200\n"
              "DriveCartridgeAccessByteReadCount: 250\nBytesTransferedToHost: 250\nBytesReadFromTape: 100\n"
              "CleaningRequired: yes\nWriteCompression: 100\nReadCompression: 200\nLifeTimeLoadCycles: 42\n");
}

// Zero bytes on tape would be a division by zero, so the ratio is reported as 0. Without parameter
// 0x0100 cleaning reads "no", and without 0x8001 the load-cycle line is left out altogether.
TEST(LogPage, NoCompressionWithoutBytesOnTape)
{
    std::vector<unsigned char> p = page(0x0C, sequential(300, 0, 0, 250));
    const std::string out = captured([&] { printSequentialAccess(p.data(), p.size()); });
    EXPECT_NE(out.find("CleaningRequired: no\nWriteCompression: 0\nReadCompression: 0\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("LifeTime"), std::string::npos);
}

// The counter is in units of 4096, so 2 prints as 8192. When it is absent nothing is printed, as a
// 0 would look like a full tape.
TEST(LogPage, StkCapacityOnlyWhenPresent)
{
    std::vector<unsigned char> with = page(0x0C, {{0x8000, be(2, 4)}});
    std::vector<unsigned char> without = page(0x0C, {{0x0000, be(2, 4)}});
    EXPECT_EQ(captured([&] { printSequentialAccessStkCapacity(with.data(), with.size()); }),
              "RemainingCapacity: 8192\n");
    EXPECT_EQ(captured([&] { printSequentialAccessStkCapacity(without.data(), without.size()); }), "");
}

// Page 0x38 counts in units of 1024 and page 0x31 in units of 1048576. The order of the codes
// differs too: on page 0x38 the lower code is the nominal capacity, on page 0x31 the lower code is
// the remaining one.
TEST(LogPage, CapacityPrintersScaleTheirUnits)
{
    std::vector<unsigned char> bytes = page(0x38, {{0x000E, be(3, 4)}, {0x0010, be(1, 4)}});
    EXPECT_EQ(captured([&] { printBytesTransferred(bytes.data(), bytes.size()); }),
              "NominalCapacity: 3072\nRemainingCapacity: 1024\n");
    std::vector<unsigned char> lto = page(0x31, {{0x0001, be(1, 4)}, {0x0003, be(2, 4)}});
    EXPECT_EQ(captured([&] { printLtoCapacity(lto.data(), lto.size()); }),
              "NominalCapacity: 2097152\nRemainingCapacity: 1048576\n");
}

// The expected values are computed in unsigned arithmetic, where overflow wraps by definition;
// signed overflow would be undefined. The lowest set bit of huge is bit 52, and multiplying by 2
// to the power 20 moves it to bit 72, so the capacity wraps to 0. The largest signed counter times
// 100 wraps to -100.
TEST(LogPage, ScaledCountersBeyond64BitsWrapInsteadOfOverflowing)
{
    const unsigned long long huge = 0x00B0000000000000ull;
    std::vector<unsigned char> lto = page(0x31, {{0x0001, be(huge, 8)}, {0x0003, be(1, 4)}});
    const long long wrapped = static_cast<long long>(huge * 1048576ull);
    EXPECT_EQ(captured([&] { printLtoCapacity(lto.data(), lto.size()); }),
              "NominalCapacity: 1048576\nRemainingCapacity: " + std::to_string(wrapped) + "\n");
    std::vector<unsigned char> seq = page(0x0C, sequential(0x7FFFFFFFFFFFFFFFll, 1, 0, 0));
    const std::string out = captured([&] { printSequentialAccess(seq.data(), seq.size()); });
    EXPECT_NE(out.find("WriteCompression: " + std::to_string(static_cast<long long>(0x7FFFFFFFFFFFFFFFull * 100ull))),
              std::string::npos)
        << out;
}

// Counters missing from a page print as 0, so a report keeps its full set of lines. Each page here
// carries one or two parameters, which shows that a code feeds its own line and no other.
TEST(LogPage, CounterPrinters)
{
    std::vector<unsigned char> nonMedium = page(0x06, {{0x0000, be(9, 2)}});
    EXPECT_EQ(captured([&] { printNonMediumErrors(nonMedium.data(), nonMedium.size()); }), "NonMediumErrors: 9\n");
    std::vector<unsigned char> reads = page(0x03, {{0x0006, be(4, 4)}});
    EXPECT_EQ(captured([&] { printReadErrors(reads.data(), reads.size()); }),
              "DriveCartridgeAccessSoftReadErrorCount: 0\nDriveCartridgeAccessHardReadErrorCount: 4\n");
    std::vector<unsigned char> stats = page(0x3D, {{0x0020, be(1, 4)}, {0x0042, be(6, 4)}});
    EXPECT_EQ(captured([&] { printSubsystemStatistics(stats.data(), stats.size()); }),
              "VolumeLifetimeMounts: 1\nVolumeLifetimeMBWritten: 0\nVolumeLifetimeMBRead: 0\n"
              "DriveLifetimeMounts: 0\nDriveLifetimeMBWritten: 0\nDriveLifetimeMBRead: 6\n");
}

// Builds a TapeAlert page with all 64 flags present, those in set as 1 and the others as 0. Five
// bytes per flag make a length of 320, or 0x0140, so both bytes of the length field are in use.
std::vector<unsigned char> tapeAlerts(const std::vector<unsigned short>& set)
{
    std::vector<Parameter> params;
    for (unsigned short flag = 1; flag <= 64; ++flag) {
        const bool on = std::find(set.begin(), set.end(), flag) != set.end();
        params.push_back({flag, {static_cast<unsigned char>(on ? 1 : 0)}});
    }
    return page(0x2E, params);
}

// Flags print as two-digit hex numbers: 20 is 0x14 and 55 is 0x37. Flags 56 and 60 lie above the
// reported range, so a page with only flag 60 set prints "none".
TEST(LogPage, TapeAlertFlagsUpTo55)
{
    std::vector<unsigned char> two = tapeAlerts({3, 20});
    EXPECT_EQ(captured([&] { printTapeAlert(two.data(), two.size()); }), "TapeAlertFlags: 0x03 0x14\n");
    std::vector<unsigned char> high = tapeAlerts({60});
    EXPECT_EQ(captured([&] { printTapeAlert(high.data(), high.size()); }), "TapeAlertFlags: none\n");
    std::vector<unsigned char> edge = tapeAlerts({1, 55, 56});
    EXPECT_EQ(captured([&] { printTapeAlert(edge.data(), edge.size()); }), "TapeAlertFlags: 0x01 0x37\n");
}

} // namespace
