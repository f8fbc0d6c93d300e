/*
 * Checks which object LM6261MessageFactory builds from a raw frame and what it traces while doing
 * so. A frame goes to createMessage, and the result is held against a table of request classes,
 * either the built-in one or one given to the constructor. The caller owns the object it gets, and
 * an unlisted type gives null. The trace text is read back as the last line of a log in a
 * temporary directory, so it has to be read before anything else is traced.
 */
#include "LM6261MessageFactory.h"

#include "FileWait.h"
#include "LM6261Message.h"
#include "TempDir.h"
#include "zuldService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<byte>;

class TracedTest : public ::testing::Test {
protected:
    void SetUp() override { Trace::getInstance()->start(dir.file("trace.log").c_str()); }
    std::string lastTraceLine() const
    {
        std::string content = readWholeFile(dir.file("trace.log"));
        if (content.empty()) {
            return "";
        }
        // The closing newline has to go first, or rfind would stop at it and give an empty line.
        // With a single line in the log rfind returns npos, and npos + 1 wraps to 0, so the whole
        // content is taken.
        content.pop_back();
        std::string line = content.substr(content.rfind('\n') + 1);
        // "pid|date time|" comes before the text.
        return line.substr(line.find('|', line.find('|') + 1) + 1);
    }
    TempDir dir;
};

// The length must be at least 3, as byte 2 is written without a check. The length field counts
// what follows it: 60 bytes give 58, stored as 0x00 0x3A.
Bytes frameOfType(byte type, std::size_t length = 20)
{
    Bytes f(length, 0);
    f[0] = static_cast<byte>((length - 2) >> 8);
    f[1] = static_cast<byte>(length - 2);
    f[2] = 0xFE;
    if (length > 14) {
        f[14] = type;
    }
    return f;
}

class FactoryTest : public TracedTest {};

// Every request class in the emulator's table builds from its type byte and
// traces the table's text.
TEST_F(FactoryTest, BuildsEveryRequestClassOfItsTable)
{
    LM6261MessageFactory factory;
    for (const auto& r : LM6261MessageFactory::requestTypes()) {
        Bytes f = frameOfType(r.type, 60);
        std::unique_ptr<LM6261Message> m(factory.createMessage(f.data(), 60, "10.0.0.9", 1234));
        ASSERT_NE(m, nullptr) << int(r.type);
        EXPECT_EQ(m->getType(), r.type);
        EXPECT_STREQ(m->getIPHost(), "10.0.0.9");
        EXPECT_EQ(m->getIPPort(), 1234);
        EXPECT_EQ(lastTraceLine(), r.traceText);
    }
}

TEST_F(FactoryTest, TypesWithoutARequestClassGiveNoObject)
{
    LM6261MessageFactory factory;
    // Goes through all 256 byte values and skips those the table lists, so the test follows the
    // table when a request class is added.
    for (int type = 0; type < 256; ++type) {
        bool known = false;
        for (const auto& r : LM6261MessageFactory::requestTypes()) {
            known = known || r.type == type;
        }
        if (known) {
            continue;
        }
        Bytes f = frameOfType(static_cast<byte>(type));
        EXPECT_EQ(factory.createMessage(f.data(), 20, "10.0.0.9", 1), nullptr) << type;
        char expected[64];
        // %x prints no leading zero, so type 5 is expected as 0x5.
        std::snprintf(expected, sizeof expected, "Got unsupported request 0x%x", type);
        EXPECT_EQ(lastTraceLine(), expected);
    }
}

// A stand-in request class, so the table's mechanics can be shown apart from
// the emulator's own classes.
class ProbeRequest : public LM6261Message {
public:
    using LM6261Message::LM6261Message;
    int execute() override { return 42; }
};

// Returns another number than ProbeRequest, so execute() tells which class was built without a
// cast.
class EchoRequest : public LM6261Message {
public:
    using LM6261Message::LM6261Message;
    int execute() override { return 7; }
};

TEST_F(FactoryTest, TableChoosesTheClassByTypeByte)
{
    LM6261MessageFactory factory({
        {0x80, "Got probe 0x80", LM6261MessageFactory::create<ProbeRequest>},
        {0x38, "Got echo 0x38", LM6261MessageFactory::create<EchoRequest>},
    });
    struct Case {
        byte type;
        // -1 marks a type for which no object is expected.
        int executeResult;
        const char* trace;
    };
    const Case cases[] = {
        {0x80, 42, "Got probe 0x80"},
        {0x38, 7, "Got echo 0x38"},
        {0x32, -1, "Got unsupported request 0x32"},
        {0x4C, -1, "Got unsupported request 0x4c"},
        {0x81, -1, "Got unsupported request 0x81"},
    };
    for (const Case& c : cases) {
        Bytes f = frameOfType(c.type);
        std::unique_ptr<LM6261Message> m(factory.createMessage(f.data(), 20, "10.0.0.1", 5));
        if (c.executeResult < 0) {
            EXPECT_EQ(m, nullptr) << int(c.type);
        } else {
            ASSERT_NE(m, nullptr) << int(c.type);
            EXPECT_EQ(m->execute(), c.executeResult);
        }
        EXPECT_EQ(lastTraceLine(), c.trace);
    }
}

// The type byte is read only when the frame reaches it; shorter frames read
// as type 0. A long frame is kept up to the object's buffer.
TEST_F(FactoryTest, ShortAndLongFrames)
{
    LM6261MessageFactory factory({
        {0x80, "Got probe 0x80", LM6261MessageFactory::create<ProbeRequest>},
        {0x00, "Got type 0", LM6261MessageFactory::create<ProbeRequest>},
    });
    struct Case {
        std::size_t length;
        const char* trace;
    };
    for (const Case& c : {Case{0, "Got type 0"}, Case{14, "Got type 0"}, Case{15, "Got probe 0x80"}}) {
        // The buffer always has 3000 bytes and only the length passed on changes. With 14 the type
        // byte lies just behind the frame and must not be read; with 15 it is the last byte. The
        // 0x55 filling makes a copy that runs one byte too far visible.
        Bytes f(3000, 0x55);
        f[14] = 0x80;
        std::unique_ptr<LM6261Message> m(factory.createMessage(f.data(), static_cast<unsigned>(c.length), "h", 1));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(lastTraceLine(), c.trace) << c.length;
        EXPECT_EQ(m->getDataBuffer()[c.length], 0) << "bytes beyond the frame stay 0";
    }
    // A null frame counts as empty whatever length comes with it, so it is built as type 0.
    std::unique_ptr<LM6261Message> none(factory.createMessage(nullptr, 100, "h", 1));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(lastTraceLine(), "Got type 0");

    Bytes big(3000);
    for (std::size_t i = 0; i < big.size(); ++i) {
        // The values run from 1 to 253 and are never 0, so a byte that was not copied cannot pass
        // for one that was.
        big[i] = static_cast<byte>(i % 253 + 1);
    }
    big[14] = 0x80;
    std::unique_ptr<LM6261Message> m(factory.createMessage(big.data(), 3000, "h", 1));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Bytes(m->getDataBuffer(), m->getDataBuffer() + 2048), Bytes(big.begin(), big.begin() + 2048));
}

} // namespace
