/*
 * Checks the bytes InitialResponse41 puts in its frame, first untouched and then after one setter
 * at a time. The test calls execute() before it reads the frame and compares the whole of it with
 * a template, so a setter that also writes outside its own field fails.
 */
#include "InitialResponse41.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<byte>;

// The length field leaves out its own two bytes, hence the + 2: a field of 46 gives a frame of 48
// bytes.
Bytes frameOf(const LM6261Message& m)
{
    return Bytes(m.getDataBuffer(), m.getDataBuffer() + m.getNumBytes() + 2);
}

Bytes emptyResponse()
{
    Bytes b(48, 0);
    b[1] = 46;
    b[14] = 0x41;
    b[15] = 0xFF;
    return b;
}

TEST(InitialResponse41, FreshResponseIsFortyEightBytes)
{
    InitialResponse41 r;
    r.execute();
    EXPECT_EQ(frameOf(r), emptyResponse());
}

TEST(InitialResponse41, EachSetterWritesItsOwnBytes)
{
    const byte pathGroup[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const byte errorCode[5] = {0x21, 0x22, 0x23, 0x24, 0x25};
    struct Case {
        const char* name;
        std::function<void(InitialResponse41&)> set;
        std::size_t offset;
        Bytes bytes;
    };
    // Offset 37 is used twice because the modifier is the first of the five error code bytes. A
    // volser is read as six characters whatever they are: "A\0B\0C" is five characters plus the
    // closing NUL, and the NULs stay 0 instead of ending the text.
    const Case cases[] = {
        {"PLF message id", [](InitialResponse41& r) { r.setPLFMessageId(0xFF000102u); }, 20, {0xFF, 0x00, 0x01, 0x02}},
        {"path group id", [&](InitialResponse41& r) { r.setPathGroupID(pathGroup); }, 24,
         Bytes(pathGroup, pathGroup + 11)},
        {"channel adapter", [](InitialResponse41& r) { r.setChannelAdapter(0x5A); }, 35, {0x5A}},
        {"ERA code", [](InitialResponse41& r) { r.setERACode(0x29); }, 36, {0x29}},
        {"modifier", [](InitialResponse41& r) { r.setModifier(0x21); }, 37, {0x21}},
        {"error code", [&](InitialResponse41& r) { r.setErrorCode(errorCode); }, 37, Bytes(errorCode, errorCode + 5)},
        {"volser", [](InitialResponse41& r) { r.setVolser("V00001"); }, 42, {0xE5, 0xF0, 0xF0, 0xF0, 0xF0, 0xF1}},
        {"volser with NULs", [](InitialResponse41& r) { r.setVolser("\x20\0\0\0\0"); }, 42, {0x40, 0, 0, 0, 0, 0}},
        {"volser NUL inside", [](InitialResponse41& r) { r.setVolser("A\0B\0C"); }, 42, {0xC1, 0, 0xC2, 0, 0xC3, 0}},
        {"volser of at signs",
         [](InitialResponse41& r) { r.setVolser("@@@@@@"); },
         42,
         {0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C}},
    };
    for (const Case& c : cases) {
        InitialResponse41 r;
        c.set(r);
        r.execute();
        Bytes expected = emptyResponse();
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<long>(c.offset));
        EXPECT_EQ(frameOf(r), expected) << c.name;
    }
}

} // namespace
