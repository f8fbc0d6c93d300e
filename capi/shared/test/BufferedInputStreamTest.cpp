/*
 * A scripted inner stream feeds BufferedInputStream chunk by chunk, so the tests can decide where
 * a fill ends and count how often the buffer asks for more. They cover single and block reads,
 * stepping back, looking ahead, skipping a command, resetting and closing. The common rule is that
 * stepping back, looking ahead and skipping work inside the current fill, while a read refills
 * once that fill is used up. The scripted stream must outlive the buffer, which is given its
 * address.
 */
#include "BufferedInputStream.h"
#include "InputStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

namespace {

// Hands out scripted chunks, one per read, as a socket hands out what one
// receive call gives; a chunk larger than the request is split.
class ScriptedInputStream : public InputStream {
public:
    explicit ScriptedInputStream(std::deque<std::string> chunks) : chunks(std::move(chunks)) {}

    // The cast keeps byte 0xFF at 255; as a signed char it would become -1 and look like the end
    // of input.
    int read() override
    {
        char c;
        return read(&c, 1) == 1 ? static_cast<unsigned char>(c) : -1;
    }

    // Returns 0 once the script is used up, which the buffered stream takes as end of input. The
    // call is counted before that check, so the final empty read shows up in reads as well.
    int read(char* buf, size_t len) override
    {
        ++reads;
        lastRequest = len;
        if (chunks.empty()) {
            return 0;
        }
        std::string& chunk = chunks.front();
        size_t n = std::min(len, chunk.size());
        std::memcpy(buf, chunk.data(), n);
        chunk.erase(0, n);
        // A used-up chunk is removed at once, and bytes of the next one are not added to this
        // read. That makes chunk borders visible to the buffer as short reads.
        if (chunk.empty()) {
            chunks.pop_front();
        }
        return static_cast<int>(n);
    }

    bool unread() override { return false; }
    void close() override { closed = true; }

    std::deque<std::string> chunks;
    int reads = 0;
    size_t lastRequest = 0;
    bool closed = false;
};

// Collects bytes until -1. It depends on read() giving 0 to 255 for data, so zero bytes and 0xFF
// do not end the loop early.
std::string readAll(BufferedInputStream& b)
{
    std::string out;
    for (int c = b.read(); c != -1; c = b.read()) {
        out += static_cast<char>(c);
    }
    return out;
}

TEST(BufferedInputStreamTest, ByteFFIsReadAs255NotAsEndOfInput)
{
    ScriptedInputStream in({std::string("\xff\x00x", 3)});
    BufferedInputStream b(&in);
    EXPECT_EQ(b.read(), 255);
    EXPECT_EQ(b.read(), 0);
    EXPECT_EQ(b.read(), 'x');
    EXPECT_EQ(b.read(), -1);
}

TEST(BufferedInputStreamTest, RefillsAskForTheWholeBuffer)
{
    for (size_t size : {BufferedInputStream::DEFAULT_SIZE, size_t{512}, size_t{4}}) {
        ScriptedInputStream in({"abcdefghij"});
        BufferedInputStream b(&in, size);
        EXPECT_EQ(b.read(), 'a');
        // The request must equal the buffer size even when the chunk is shorter. With size 4 the
        // ten-byte chunk is split and six bytes stay in the script.
        EXPECT_EQ(in.lastRequest, size);
    }
}

TEST(BufferedInputStreamTest, StatementSpansRefills)
{
    ScriptedInputStream in({"resp", "onse ", "x;"});
    BufferedInputStream b(&in, 4);
    EXPECT_EQ(readAll(b), "response x;");
    // "onse " has five bytes and the buffer four, so it takes two reads. The sequence is "resp",
    // "onse", " ", "x;" and a last read that returns 0.
    EXPECT_EQ(in.reads, 5);
}

TEST(BufferedInputStreamTest, EndOfInputGivesMinusOneAndZero)
{
    ScriptedInputStream in({});
    BufferedInputStream b(&in);
    char buf[8];
    EXPECT_EQ(b.read(), -1);
    // A block read reports the end as 0, whereas the single-byte read above uses -1.
    EXPECT_EQ(b.read(buf, sizeof buf), 0u);
    EXPECT_FALSE(b.unread());
    EXPECT_FALSE(b.hasMore());
    EXPECT_FALSE(b.skipCommand());
}

TEST(BufferedInputStreamTest, BlockReadCopiesFromTheCurrentFillOnly)
{
    ScriptedInputStream in({"hello", "world"});
    BufferedInputStream b(&in);
    char buf[16] = {};
    ASSERT_EQ(b.read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "hel");
    // Room for 16 bytes is offered, but the two left in the fill are returned alone. A caller that
    // needs a fixed amount has to loop.
    ASSERT_EQ(b.read(buf, sizeof buf), 2u);
    EXPECT_EQ(std::string(buf, 2), "lo");
    ASSERT_EQ(b.read(buf, sizeof buf), 5u);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(b.read(buf, sizeof buf), 0u);
    EXPECT_EQ(b.read(buf, 0), 0u);
}

TEST(BufferedInputStreamTest, UnreadStepsBackWithinTheCurrentFill)
{
    ScriptedInputStream in({"ab", "c"});
    BufferedInputStream b(&in);
    EXPECT_FALSE(b.unread()) << "nothing read yet";

    EXPECT_EQ(b.read(), 'a');
    EXPECT_TRUE(b.unread());
    EXPECT_FALSE(b.unread()) << "already at the start of the fill";
    EXPECT_EQ(b.read(), 'a');
    EXPECT_EQ(b.read(), 'b');
    EXPECT_TRUE(b.unread());
    EXPECT_EQ(b.read(), 'b');

    // This read refills the buffer and overwrites "ab", so afterwards there is one byte to step
    // back over, not three.
    EXPECT_EQ(b.read(), 'c');
    EXPECT_TRUE(b.unread());
    EXPECT_FALSE(b.unread()) << "the byte of the previous fill is gone";
    EXPECT_EQ(b.read(), 'c');
}

TEST(BufferedInputStreamTest, HasMoreLooksForNonBlankBufferedBytes)
{
    struct Case {
        std::string text;
        bool expected;
    };
    for (const Case& c :
         std::vector<Case>{{"; \nresponse", true}, {";  \r\n\t \n", false}, {";", false}, {";\n;", true}}) {
        // The second chunk makes an unwanted refill visible: for ";" alone, hasMore would find
        // "more" and return true instead of false.
        ScriptedInputStream in({c.text, "more"});
        BufferedInputStream b(&in);
        ASSERT_EQ(b.read(), ';');
        EXPECT_EQ(b.hasMore(), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(in.reads, 1) << "hasMore must not refill";
    }
}

TEST(BufferedInputStreamTest, HasMoreIsFalseBeforeAnyFill)
{
    ScriptedInputStream in({"data"});
    BufferedInputStream b(&in);
    EXPECT_FALSE(b.hasMore());
    EXPECT_EQ(in.reads, 0);
}

TEST(BufferedInputStreamTest, SkipCommandConsumesThroughTheSemicolon)
{
    ScriptedInputStream in({"xa;b"});
    BufferedInputStream b(&in);
    ASSERT_EQ(b.read(), 'x');
    // The skip starts at the current position, after 'x', and drops "a;". The semicolon itself is
    // consumed, so the next read gives 'b'.
    EXPECT_TRUE(b.skipCommand());
    EXPECT_EQ(b.read(), 'b');
    EXPECT_EQ(b.read(), -1);
}

TEST(BufferedInputStreamTest, SkipCommandWithoutSemicolonLosesTheFill)
{
    ScriptedInputStream in({"xabc", "d;e"});
    BufferedInputStream b(&in);
    ASSERT_EQ(b.read(), 'x');
    EXPECT_FALSE(b.skipCommand());
    EXPECT_EQ(in.reads, 1) << "skipCommand must not refill";
    // The rest of the first fill, "abc", is gone, and reading goes on with the second chunk. Its
    // semicolon still lies ahead, so the command has not been skipped to its end.
    EXPECT_EQ(b.read(), 'd');
}

TEST(BufferedInputStreamTest, ResetForgetsTheBufferedBytes)
{
    ScriptedInputStream in({"abc", "def"});
    BufferedInputStream b(&in);
    ASSERT_EQ(b.read(), 'a');
    // The unread "bc" is discarded and the inner stream is not rewound, so the next read has to
    // fetch "def".
    b.reset();
    EXPECT_FALSE(b.unread());
    EXPECT_FALSE(b.hasMore());
    EXPECT_EQ(b.read(), 'd');
}

// A fill that uses the whole buffer used to leave no terminator behind it,
// so logging getBuffer() read past the buffer.
TEST(BufferedInputStreamTest, BufferIsTheCurrentFillAsAString)
{
    ScriptedInputStream in({"abcd", "xy"});
    BufferedInputStream b(&in, 4);
    ASSERT_EQ(b.read(), 'a');
    EXPECT_STREQ(b.getBuffer(), "abcd");
    char buf[4];
    // Uses up "bcd" so that the following read must refill. The new fill is shorter than the old
    // one; without zeroing, the buffer would read "xycd".
    ASSERT_EQ(b.read(buf, 3), 3u);
    ASSERT_EQ(b.read(), 'x');
    EXPECT_STREQ(b.getBuffer(), "xy") << "the earlier, longer fill is zeroed";
}

TEST(BufferedInputStreamTest, CloseClosesTheInnerStream)
{
    ScriptedInputStream in({});
    BufferedInputStream b(&in);
    b.close();
    EXPECT_TRUE(in.closed);
}

TEST(BufferedInputStreamTest, ZeroSizeIsRefused)
{
    ScriptedInputStream in({});
    // The size is rejected in the constructor, so no object with an empty buffer comes into being.
    EXPECT_THROW(BufferedInputStream(&in, 0), std::invalid_argument);
}

} // namespace
