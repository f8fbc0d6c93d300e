/*
 * Parameterised and plain tests pin down how base64 text is decoded into a bounded buffer, how
 * single characters are classified, and how strings are encoded. A row of DecodeCase goes through
 * one shared test body, which checks the result flag, the whole destination and a guard byte
 * behind it. The last test joins both directions by decoding what the encoder produced.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base64.h"

using base64::base64Decode;

namespace {

struct DecodeCase {
    const char* name; // of the test case
    const char* src;
    std::size_t slen;
    std::size_t dlen;
    bool fits;
    std::string bytes; // dest after the call, over dlen bytes
};

class Base64DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64DecodeTest, DecodesWithinBothBounds)
{
    const DecodeCase& c = GetParam();
    // The extra byte at index dlen is a guard that must still be 0xEE after the call. The same
    // filler shows that the decoder zeroes what it does not use, because the expected strings hold
    // zeros there.
    std::vector<unsigned char> dest(c.dlen + 1, 0xEE);
    EXPECT_EQ(base64Decode(c.src, c.slen, dest.data(), c.dlen), c.fits);
    EXPECT_EQ(std::string(dest.begin(), dest.begin() + static_cast<long>(c.dlen)), c.bytes);
    EXPECT_EQ(dest[c.dlen], 0xEE);
}

// A group that does not fit is dropped whole: "TWFuTWE" needs 3 + 2 = 5 bytes, so with dlen 4 the
// result is false and dest holds "Man" and a zero, not "ManM". A single leftover character carries
// 6 bits, too few for a byte, and is ignored without failing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64DecodeTest,
    ::testing::Values(DecodeCase{"ThreeBytes", "TWFu", 4, 3, true, "Man"},
                      DecodeCase{"OnePad", "TWE=", 4, 3, true, std::string("Ma\0", 3)},
                      DecodeCase{"TwoPads", "TQ==", 4, 2, true, std::string("M\0", 2)},
                      DecodeCase{"SourceBoundStopsEarly", "TWFuTWFu", 4, 4, true, std::string("Man\0", 4)},
                      DecodeCase{"LineBreakSkipped", "TWFu\nTWFu", 9, 6, true, std::string("Man\0\0\0", 6)},
                      DecodeCase{"DestinationTooSmall", "TWFuTWFu", 8, 5, false, std::string("Man\0\0", 5)},
                      DecodeCase{"PartialQuantumTooSmall", "TWFuTWE", 7, 4, false, std::string("Man\0", 4)},
                      DecodeCase{"PartialQuantumFits", "TWFuTWE", 7, 5, true, std::string("ManMa", 5)},
                      DecodeCase{"SingleLeftoverCharacter", "TWFuT", 5, 4, true, std::string("Man\0", 4)},
                      DecodeCase{"EmptySource", "", 0, 2, true, std::string("\0\0", 2)},
                      DecodeCase{"PlusAndSlash", "+/+/", 4, 3, true, "\xfb\xff\xbf"},
                      DecodeCase{"SourceBoundPastTheEnd", "TWFu", 100, 3, true, "Man"}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(Base64AlphabetTest, ValuesOfTheStandardAlphabet)
{
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) {
        EXPECT_TRUE(base64::isbase64(alphabet[i]));
        EXPECT_EQ(base64::decode(alphabet[i]), i);
    }
    // The explicit length 7 keeps the zero byte in the string, so the terminator is tested as a
    // non-member too.
    for (char c : std::string("=-_ \n\"\0", 7))
        EXPECT_FALSE(base64::isbase64(c));
}

TEST(Base64EncodeTest, EncodesTheRfcVectors)
{
    struct Case {
        std::string in;
        const char* out;
    };
    // The last vector reaches both symbols and a zero byte: FB FF 00 splits into 62, 63, 60 and 0,
    // giving "+/8A".
    for (const Case& c : std::vector<Case>{{"", ""},
                                           {"f", "Zg=="},
                                           {"fo", "Zm8="},
                                           {"foo", "Zm9v"},
                                           {"foob", "Zm9vYg=="},
                                           {"fooba", "Zm9vYmE="},
                                           {"foobar", "Zm9vYmFy"},
                                           {std::string("\xfb\xff\x00", 3), "+/8A"}}) {
        EXPECT_EQ(base64::base64Encode(c.in), c.out) << '"' << c.in << '"';
    }
}

TEST(Base64EncodeTest, DecodingTheEncodingGivesEveryByteBack)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    const std::string text = base64::base64Encode(bytes);
    // The size is exact: 256 bytes encode to 344 characters ending in two pads, and the pads must
    // not demand room for further bytes.
    std::vector<unsigned char> back(bytes.size());
    ASSERT_TRUE(base64Decode(text.c_str(), text.size(), back.data(), back.size()));
    EXPECT_EQ(std::string(back.begin(), back.end()), bytes);
}

} // namespace
