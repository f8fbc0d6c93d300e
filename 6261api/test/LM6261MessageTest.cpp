/*
 * Checks the frame buffer of LM6261Message: header fields at fixed offsets, number and text fields
 * at a given offset, code conversion, the rule for volsers and the making of message ids. Most
 * tests set something in a message and compare raw bytes, so a write to the wrong place shows as
 * well as a missing one. The id tests need more around them: HostManager is pointed at a temporary
 * file, and a message gets its LmLink before genMessageId or fillResponseHeader is called, because
 * the last id of each host is kept in the link's host table.
 */
#include "LM6261Message.h"

#include "Communicator.h"
#include "HostManager.h"
#include "LmLink.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<byte>;

// The caller gives n, as many messages here have no length field set. It must not go beyond
// DATA_SIZE, the size of the buffer.
Bytes frameBytes(const LM6261Message& m, std::size_t n)
{
    return Bytes(m.getDataBuffer(), m.getDataBuffer() + n);
}

// A header decoded field by field from known bytes.
TEST(LM6261MessageHeader, DecodesEveryHeaderField)
{
    // The length field says 46 although only 21 bytes are passed: getNumBytes returns what the
    // frame states, not what was received.
    const Bytes frame = {0x00, 0x2E, 0xFE, 0x07, 0x21, 0x01, 0x03, 0x04, 0,    0,   0,
                         0,    0,    0x09, 0x31, 0x0A, 0x81, 0x02, 0x03, 0x04, 0xAA};
    LM6261Message m(frame.data(), static_cast<unsigned>(frame.size()), "10.1.2.3", 4711);
    EXPECT_EQ(m.getNumBytes(), 46);
    EXPECT_EQ(m.getHeader(), 0xFE);
    EXPECT_EQ(m.getOrigin(), 0x07);
    EXPECT_EQ(m.getDestination(), 0x21);
    EXPECT_EQ(m.getFormat(), 0x01);
    EXPECT_EQ(m.getRequestPage(), 0x03);
    EXPECT_EQ(m.getMaxPages(), 0x04);
    EXPECT_EQ(m.getPartition(), 0x09);
    EXPECT_EQ(m.getType(), 0x31);
    EXPECT_EQ(m.getDrive(), 0x0A);
    // This is the top byte of the message id that the next check reads as a whole: 0x81 of
    // 0x81020304.
    EXPECT_EQ(m.getMessageIdHeader(), 0x81);
    EXPECT_EQ(m.getMessageId(), 0x81020304u);
    EXPECT_STREQ(m.getIPHost(), "10.1.2.3");
    EXPECT_EQ(m.getIPPort(), 4711);
}

// Each setter writes exactly its own byte(s) of a zeroed frame.
TEST(LM6261MessageHeader, EncodesEachFieldAtItsOffset)
{
    struct Case {
        const char* field;
        // A plain function pointer will do, since the lambdas below capture nothing.
        void (*set)(LM6261Message&);
        std::size_t offset;
        Bytes bytes;
    };
    const Case cases[] = {
        {"numBytes", [](LM6261Message& m) { m.setNumBytes(55); }, 0, {0x00, 0x37}},
        {"numBytes high", [](LM6261Message& m) { m.setNumBytes(0x1234); }, 0, {0x12, 0x34}},
        {"header", [](LM6261Message& m) { m.setHeader(0xFE); }, 2, {0xFE}},
        {"origin", [](LM6261Message& m) { m.setOrigin(0x11); }, 3, {0x11}},
        {"destination", [](LM6261Message& m) { m.setDestination(0x12); }, 4, {0x12}},
        {"format", [](LM6261Message& m) { m.setFormat(0x13); }, 5, {0x13}},
        {"requestPage", [](LM6261Message& m) { m.setRequestPage(0x14); }, 6, {0x14}},
        {"maxPages", [](LM6261Message& m) { m.setMaxPages(0x15); }, 7, {0x15}},
        {"partition", [](LM6261Message& m) { m.setPartition(0x16); }, 13, {0x16}},
        {"type", [](LM6261Message& m) { m.setType(0x81); }, 14, {0x81}},
        {"drive", [](LM6261Message& m) { m.setDrive(0xFF); }, 15, {0xFF}},
        {"messageIdHeader", [](LM6261Message& m) { m.setMessageIdHeader(0x80); }, 16, {0x80}},
        {"messageId 258", [](LM6261Message& m) { m.setMessageId(258); }, 16, {0x00, 0x00, 0x01, 0x02}},
        {"messageId of host 0x81", [](LM6261Message& m) { m.setMessageId(0x81000001u); }, 16, {0x81, 0x00, 0x00, 0x01}},
        {"messageId all bits", [](LM6261Message& m) { m.setMessageId(0xFFFFFFFFu); }, 16, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        LM6261Message m;
        c.set(m);
        // The comparison goes four bytes into the body, so a setter that writes past the end of
        // the header is noticed.
        Bytes expected(LmFrame::BODY + 4, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<long>(c.offset));
        EXPECT_EQ(frameBytes(m, expected.size()), expected) << c.field;
    }
}

TEST(LM6261MessageHeader, MessageIdReadsBackUnsigned)
{
    // The last two ids have bit 31 set, as happens when the host number in the top byte is 128 or
    // more. They must not come back sign-changed.
    for (std::uint32_t id : {0u, 258u, 0x01000011u, 0x7FFFFFFFu, 0x80000000u, 0xFF000001u}) {
        LM6261Message m;
        m.setMessageId(id);
        EXPECT_EQ(m.getMessageId(), id);
    }
}

TEST(LM6261MessageFrame, KeepsAtMostTheFirst2048BytesOfAFrame)
{
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    for (const Case& c : {Case{0, 0}, Case{10, 10}, Case{2048, 2048}, Case{3000, 2048}}) {
        // One byte more than the length passed on: data() then points at a real byte even for
        // length 0, and a copy that goes one too far picks up a nonzero value. The filling runs
        // from 1 to 251, so it never looks like the zeroed rest of the buffer.
        Bytes frame(c.length + 1);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<byte>(i % 251 + 1);
        }
        LM6261Message m(frame.data(), static_cast<unsigned>(c.length), nullptr, 0);
        Bytes expected(LM6261Message::DATA_SIZE, 0);
        std::copy(frame.begin(), frame.begin() + static_cast<long>(c.kept), expected.begin());
        EXPECT_EQ(frameBytes(m, LM6261Message::DATA_SIZE), expected) << c.length;
        // A null host is kept as an empty string, so getIPHost can be used without a null check.
        EXPECT_STREQ(m.getIPHost(), "");
    }
}

TEST(LM6261MessageFrame, KeepsAtMost255CharactersOfTheHost)
{
    std::string longHost(300, 'h');
    LM6261Message m(nullptr, 0, longHost.c_str(), 1);
    EXPECT_EQ(std::string(m.getIPHost()), std::string(255, 'h'));
}

TEST(LM6261MessageFields, BigEndianFieldsInsideTheFrameOnly)
{
    LM6261Message m;
    // Three bytes from offset 28 hold 00 00 02, so the value ends up in byte 30.
    m.setUnsigned(28, 3, 0x00000002u);
    m.setUnsigned(48, 4, 0x01000011u);
    // The last place where two bytes fit: 2046 + 2 is exactly 2048. One byte further on, the write
    // is dropped whole, which is why 0xBEEF can still be read below.
    m.setUnsigned(2046, 2, 0xBEEF);
    m.setUnsigned(2047, 2, 0x1234);
    // Fields are at most four bytes wide. A wider one is neither written nor read, and byte 40
    // stays 0.
    m.setUnsigned(40, 5, 0x1234);
    EXPECT_EQ(frameBytes(m, LM6261Message::DATA_SIZE)[30], 0x02);
    EXPECT_EQ(m.getUnsigned(28, 3), 2u);
    EXPECT_EQ(m.getUnsigned(48, 4), 0x01000011u);
    EXPECT_EQ(m.getUnsigned(2046, 2), 0xBEEFu);
    EXPECT_EQ(m.getUnsigned(2047, 2), 0u);
    EXPECT_EQ(m.getUnsigned(40, 5), 0u);
    // The largest offset there is: adding the width would wrap round to 1 and look valid, so the
    // bounds check has to hold without that sum.
    EXPECT_EQ(m.getUnsigned(static_cast<std::size_t>(-1), 2), 0u);
    EXPECT_EQ(m.getUnsigned(40, 1), 0u);
}

TEST(LM6261MessageFields, TextFieldsPassThroughEbcdic)
{
    LM6261Message m;
    m.setEbcdicText(34, "006261", 6);
    // Text shorter than its field is filled with 0, not with the EBCDIC blank 0x40, and reads back
    // without the filling. Longer text is cut, so "ORVXYZ" leaves "ORV".
    m.setEbcdicText(40, "M2", 3);
    m.setEbcdicText(43, "ORVXYZ", 3);
    // 2045 + 4 is one more than the buffer holds. Nothing is written, not even the part that would
    // fit, and reading the same field gives an empty string.
    m.setEbcdicText(2045, "ABCD", 4);
    const Bytes expected = {0xF0, 0xF0, 0xF6, 0xF2, 0xF6, 0xF1, 0xD4, 0xF2, 0x00, 0xD6, 0xD9, 0xE5};
    EXPECT_EQ(Bytes(m.getDataBuffer() + 34, m.getDataBuffer() + 46), expected);
    EXPECT_EQ(m.getAsciiText(34, 6), "006261");
    EXPECT_EQ(m.getAsciiText(40, 3), "M2");
    EXPECT_EQ(m.getAsciiText(2045, 4), "");
    EXPECT_EQ(frameBytes(m, LM6261Message::DATA_SIZE)[2045], 0);
}

TEST(LM6261MessageConversion, ConvertsInPlace)
{
    byte text[] = {'A', 'B', 'C', 0x1C};
    LM6261Message::convertToEbcdic(text, 4);
    EXPECT_EQ(Bytes(text, text + 4), (Bytes{0xC1, 0xC2, 0xC3, 0x22}));
    // Only three of the four bytes are turned back, so the last one keeps its EBCDIC value 0x22.
    // The two calls after this show that a length of zero or less changes nothing.
    LM6261Message::convertToAscii(text, 3);
    EXPECT_EQ(Bytes(text, text + 4), (Bytes{'A', 'B', 'C', 0x22}));
    LM6261Message::convertToAscii(text, 0);
    LM6261Message::convertToAscii(text, -5);
    EXPECT_EQ(Bytes(text, text + 4), (Bytes{'A', 'B', 'C', 0x22}));
}

// If two bytes shared one EBCDIC code, at least one of them would come back changed. Binary values
// in a text field therefore survive the way there and back.
TEST(LM6261MessageConversion, EveryByteRoundTrips)
{
    byte all[256];
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<byte>(i);
    }
    LM6261Message::convertToEbcdic(all, 256);
    LM6261Message::convertToAscii(all, 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(all[i], i);
    }
}

TEST(LM6261MessageVolser, OnlySerialsThatCannotBreakAQuotedValue)
{
    struct Case {
        const char* volser;
        bool usable;
    };
    // Quote, backslash and semicolon are refused wherever they stand. Blanks and even an empty
    // serial pass, while a null pointer does not.
    const Case cases[] = {
        {"V00001", true},  {"A B C ", true}, {"", true},    {"AB\"CD", false},
        {"AB\\CD", false}, {"AB;CD", false}, {"\"", false}, {nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LM6261Message::isQuotableVolser(c.volser), c.usable) << (c.volser ? c.volser : "(null)");
    }
}

// A serial read from a frame: EBCDIC bytes that turn into the characters the
// rule refuses.
TEST(LM6261MessageVolser, AppliesToTheSerialAsReadFromTheFrame)
{
    struct Case {
        Bytes ebcdic;
        bool usable;
    };
    // In EBCDIC 0x7F is the quote, 0xE0 the backslash and 0x5E the semicolon. The rule has to be
    // applied after conversion, since none of these bytes has its ASCII value in the frame.
    const Case cases[] = {
        {{0xE5, 0xF0, 0xF0, 0xF0, 0xF0, 0xF1}, true},
        {{0xE5, 0x7F, 0xF0, 0xF0, 0xF0, 0xF1}, false},
        {{0xE5, 0xE0, 0xF0, 0xF0, 0xF0, 0xF1}, false},
        {{0xE5, 0x5E, 0xF0, 0xF0, 0xF0, 0xF1}, false},
    };
    for (const Case& c : cases) {
        LM6261Message m;
        std::copy(c.ebcdic.begin(), c.ebcdic.end(), m.getDataBuffer() + 41);
        EXPECT_EQ(LM6261Message::isQuotableVolser(m.getAsciiText(41, 6).c_str()), c.usable);
    }
}

class LM6261MessageIds : public ::testing::Test {
protected:
    void SetUp() override { HostManager::setFileName(dir.file("lmclients.txt").c_str()); }
    void TearDown() override { HostManager::setFileName(nullptr); }
    TempDir dir;
    // Declared before link because members are built in this order and link is made from it.
    Communicator sender;
    LmLink link{sender};
};

TEST_F(LM6261MessageIds, ConsecutiveIdsPerOriginThatSurviveANewObject)
{
    {
        HostManager hosts;
        ASSERT_EQ(hosts.addHost("HOSTA"), 1);
        ASSERT_EQ(hosts.addHost("HOSTB"), 2);
    }
    // Four bytes are enough, as the id depends on the origin in byte 3. The temporary frame is
    // gone after the statement, which is fine because the constructor copies it.
    LM6261Message fromA(Bytes{0, 18, 0xFE, 1}.data(), 4, "10.0.0.1", 1);
    LM6261Message fromB(Bytes{0, 18, 0xFE, 2}.data(), 4, "10.0.0.2", 1);
    LM6261Message noId(Bytes{0, 18, 0xFE, 0}.data(), 4, "10.0.0.3", 1);
    for (LM6261Message* m : {&fromA, &fromB, &noId}) {
        m->setHostLink(&link);
    }
    // The host number is the top byte and the counter fills the other three. Each origin has its
    // own counter, so B's id in between does not disturb A's, and origin 0 gives plain numbers
    // from 1.
    EXPECT_EQ(fromA.genMessageId(), 0x01000001u);
    EXPECT_EQ(fromB.genMessageId(), 0x02000001u);
    EXPECT_EQ(fromA.genMessageId(), 0x01000002u);
    EXPECT_EQ(noId.genMessageId(), 1u);
    EXPECT_EQ(noId.genMessageId(), 2u);
    EXPECT_EQ(link.hostTable().getLastMessageId(1), 0x01000002u);
    // The file holds a block ahead of each host's first id, so a new object
    // (a restart) goes on above every id handed out.
    HostManager reread;
    // The last id of the reserved block, counted from the host's first id. A's second id lies
    // inside that block and leaves the stored value as it is.
    EXPECT_EQ(reread.getLastMessageId(1), 0x01000001u + HostManager::ID_RESERVE - 1);
    EXPECT_EQ(reread.getLastMessageId(2), 0x02000001u + HostManager::ID_RESERVE - 1);
}

TEST_F(LM6261MessageIds, ResponseHeaderTakesOriginDestinationAndANewId)
{
    LM6261Message request(Bytes{0, 18, 0xFE, 0, 0x21, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0x38, 5, 9, 9, 9, 9}.data(), 20,
                          "10.0.0.1", 1);
    request.setHostLink(&link);
    LM6261Message response;
    request.fillResponseHeader(response);
    // Only 0xFE, origin 0, destination 0x21 and the new id 1 are filled in. The request's pages,
    // type, drive and its id 0x09090909 are not taken over, and the length stays 0 for the
    // response itself to set.
    const Bytes expected = {0, 0, 0xFE, 0, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(frameBytes(response, 20), expected);
}

} // namespace
