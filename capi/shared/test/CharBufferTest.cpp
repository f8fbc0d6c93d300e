/*
 * These tests fix the growth arithmetic of CharBuffer and the rule that its content survives every
 * growth tested here. Bytes enter through append, one at a time or as text, and are read back
 * through get and getSize. Capacity means usable bytes, which for blocks above 8 bytes is 8 less
 * than the block. Growth doubles the capacity when the increment is 0 and otherwise adds the
 * increment, before taking off the 8 spare bytes.
 */
#include "CharBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the string from the size rather than the terminator, so zero bytes inside the content and
// a wrong size are both noticed.
std::string content(CharBuffer& b)
{
    return std::string(b.get(), b.getSize());
}

// Neighbouring bytes differ, so a byte lost or shifted while the buffer grows changes the result.
// There are no zero bytes, which lets the tests append the pattern as C text.
std::string pattern(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += static_cast<char>('a' + i % 26);
    }
    return s;
}

TEST(CharBufferTest, DefaultBufferGrowsByDoublingItsUsableCapacity)
{
    CharBuffer b;
    EXPECT_EQ(b.getCapacity(), 120u);
    EXPECT_EQ(b.getIncrement(), 0u);

    // 905 is one more than the capacity 904, so the last byte forces the step to 1800.
    std::string text = pattern(905);
    std::vector<size_t> seen{b.getCapacity()};
    for (char c : text) {
        b.append(c);
        if (b.getCapacity() != seen.back()) {
            EXPECT_EQ(b.getSize(), seen.back() + 1) << "grew before it was full";
            seen.push_back(b.getCapacity());
        }
    }
    // Each step is twice the capacity less 8: 2 * 120 - 8 = 232, then 2 * 232 - 8 = 456, and so
    // on.
    EXPECT_EQ(seen, (std::vector<size_t>{120, 232, 456, 904, 1800}));
    EXPECT_EQ(content(b), text);
}

TEST(CharBufferTest, HundredTwentyFirstByteGrowsTo232KeepingContent)
{
    CharBuffer b;
    std::string text = pattern(120);
    b.append(text.c_str());
    EXPECT_EQ(b.getCapacity(), 120u);
    EXPECT_EQ(content(b), text);
    b.append('!');
    EXPECT_EQ(b.getCapacity(), 232u);
    EXPECT_EQ(content(b), text + "!");
}

TEST(CharBufferTest, SizedConstructorsKeepEightSpareBytes)
{
    struct Case {
        size_t n;
        size_t inc;
        size_t capacity;
    };
    // The 8 spare bytes are taken off blocks larger than 8, so 9 leaves 1. Blocks of 8 or fewer
    // keep their full size as capacity, which avoids an unsigned result below zero.
    for (const Case& c :
         std::vector<Case>{{128, 0, 120}, {9, 0, 1}, {8, 0, 8}, {4, 16, 4}, {0, 0, 0}, {1000, 64, 992}}) {
        CharBuffer b(c.n, c.inc);
        EXPECT_EQ(b.getCapacity(), c.capacity) << "block " << c.n;
        EXPECT_EQ(b.getIncrement(), c.inc) << "block " << c.n;
        EXPECT_EQ(b.getSize(), 0u);
        EXPECT_STREQ(b.get(), "");
    }
    CharBuffer single(64);
    EXPECT_EQ(single.getCapacity(), 56u);
    EXPECT_EQ(single.getIncrement(), 0u);
}

TEST(CharBufferTest, IncrementIsAddedToTheUsableCapacity)
{
    CharBuffer b(64, 100);
    // One byte more than the 56 usable ones, which triggers a single growth to 148.
    b.append(pattern(57).c_str());
    EXPECT_EQ(b.getCapacity(), 56u + 100u - 8u);
    b.setIncrement(0);
    // The size becomes 57 + 100 = 157, past 148. With the increment now 0 the buffer doubles, to
    // 288.
    b.append(pattern(100).c_str());
    EXPECT_EQ(b.getCapacity(), 2 * 148u - 8u);
}

// Growth steps of 8 bytes or less used to leave the capacity where it was
// (or shrink it) while the size kept rising past it.
TEST(CharBufferTest, SmallGrowthStepsStillMakeRoom)
{
    struct Case {
        size_t n;
        size_t inc;
    };
    // By the plain formula {16, 8} would stay at 8 + 8 - 8 = 8, {16, 1} would shrink to 1, and {0,
    // 0} would double nothing. {16, 9} gains a single byte per step, the smallest growth the
    // formula gives by itself.
    for (const Case& c : std::vector<Case>{{16, 1}, {16, 4}, {16, 8}, {16, 9}, {5, 0}, {1, 0}, {0, 0}, {0, 1}}) {
        CharBuffer b(c.n, c.inc);
        std::string text = pattern(700);
        b.append(text.c_str());
        EXPECT_EQ(b.getSize(), text.size()) << "block " << c.n << " increment " << c.inc;
        EXPECT_GE(b.getCapacity(), b.getSize()) << "block " << c.n << " increment " << c.inc;
        EXPECT_EQ(content(b), text) << "block " << c.n << " increment " << c.inc;
    }
}

TEST(CharBufferTest, GetTerminatesAFullBufferInsideItsBlock)
{
    for (size_t n : {4u, 8u, 9u, 128u}) {
        CharBuffer b(n);
        std::string text = pattern(b.getCapacity());
        b.append(text.c_str());
        // Filling to the brim must not grow the buffer, yet get() still has to return terminated
        // text. Reading it back as a C string below would run on if the terminator were missing.
        EXPECT_EQ(b.getSize(), b.getCapacity());
        EXPECT_EQ(std::string(b.get()), text) << "block " << n;
    }
}

TEST(CharBufferTest, AppendCountTakesAtMostTheText)
{
    struct Case {
        const char* s;
        int n;
        const char* expected;
    };
    // A count beyond the text stops at its terminator, and zero or a negative count adds nothing.
    // The leading "[" shows that earlier content stays in place.
    for (const Case& c : std::vector<Case>{{"hello", 3, "hel"},
                                           {"hello", 5, "hello"},
                                           {"hello", 50, "hello"},
                                           {"hello", 0, ""},
                                           {"hello", -1, ""},
                                           {"", 4, ""}}) {
        CharBuffer b;
        b.append("[");
        b.append(c.s, c.n);
        EXPECT_EQ(content(b), std::string("[") + c.expected) << c.s << " " << c.n;
    }
}

TEST(CharBufferTest, NullTextAppendsNothing)
{
    CharBuffer b;
    b.append(static_cast<const char*>(nullptr));
    b.append(nullptr, 3);
    EXPECT_EQ(b.getSize(), 0u);
}

TEST(CharBufferTest, ByteAppendKeepsEveryByteValue)
{
    CharBuffer b;
    // The literal 0 is an int, so this call picks the byte overload and stores a zero byte instead
    // of being taken as a null text.
    b.append(0);
    b.append(0xFF);
    b.append('x');
    ASSERT_EQ(b.getSize(), 3u);
    EXPECT_EQ(b.get()[0], '\0');
    EXPECT_EQ(static_cast<unsigned char>(b.get()[1]), 0xFFu);
    EXPECT_EQ(b.get()[2], 'x');
}

// Records what passes through the virtual byte append. The text overloads must go through that
// function too, or a derived class would miss part of the content. The using declaration keeps
// those overloads visible, since the override would otherwise hide them.
class RecordingBuffer : public CharBuffer {
public:
    using CharBuffer::append;
    void append(int c) override
    {
        seen.push_back(static_cast<char>(c));
        CharBuffer::append(c);
    }
    std::string seen;
};

TEST(CharBufferTest, DerivedBufferSeesEveryAppendedByte)
{
    RecordingBuffer b;
    b.append("verb ");
    b.append("clause[x]", 6);
    b.append(';');
    EXPECT_EQ(b.seen, "verb clause;");
    EXPECT_EQ(content(b), "verb clause;");
}

TEST(CharBufferTest, DeleteLastRemovesOneByteUntilEmpty)
{
    CharBuffer b;
    EXPECT_FALSE(b.deleteLast());
    EXPECT_EQ(b.getSize(), 0u);

    b.append("ab");
    EXPECT_TRUE(b.deleteLast());
    EXPECT_STREQ(b.get(), "a");
    EXPECT_TRUE(b.deleteLast());
    // The size is unsigned, so a removal from an empty buffer must be refused; counting down from
    // 0 would wrap to a huge value.
    EXPECT_FALSE(b.deleteLast());
    EXPECT_EQ(b.getSize(), 0u);
    EXPECT_STREQ(b.get(), "");
}

TEST(CharBufferTest, ResetEmptiesButKeepsTheGrownCapacity)
{
    CharBuffer b;
    b.append(pattern(200).c_str());
    b.reset();
    EXPECT_EQ(b.getSize(), 0u);
    // The 200 bytes raised the capacity from 120 to 232, and reset keeps it so that refilling
    // needs no new growth up to that size.
    EXPECT_EQ(b.getCapacity(), 232u);
    EXPECT_STREQ(b.get(), "");
    EXPECT_EQ(*b.getCurrent(), '\0');
    b.append("next");
    EXPECT_EQ(content(b), "next");
}

TEST(CharBufferTest, CurrentIsTheFirstFreeByte)
{
    CharBuffer b;
    EXPECT_EQ(b.getCurrent(), b.get());
    b.append("abc");
    // The position is an address inside the content block, so it is compared with a fresh get()
    // rather than with a pointer saved before the append.
    EXPECT_EQ(b.getCurrent(), b.get() + 3);
}

} // namespace
