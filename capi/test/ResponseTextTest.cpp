/*
 * Runs tables of short texts through the scanners that locate values, clauses and hex bytes in a
 * response. findText and findAttrList return the opening quote of the first value, which is where
 * getData can take over, and report the place behind the closing bracket. The returned pointers
 * lead into the scanned text, so values keep their backslashes, and a null pointer stands for a
 * missing start or end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ResponseText.h"

using namespace responsetext;

namespace {

struct ValueCase {
    const char* name; // of the test case
    const char* text;
    const char* value; // nullptr: no value
};

class GetDataTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(GetDataTest, RawTextBetweenQuotes)
{
    const ValueCase& c = GetParam();
    const char* close = nullptr;
    const char* v = getData(c.text, &close);
    if (c.value == nullptr) {
        EXPECT_EQ(v, nullptr);
    } else {
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(std::string(v, close), c.value);
        // close must rest on the same kind of quote that opened the value; strspn skips the blanks
        // before the opening one.
        EXPECT_EQ(*close, c.text[std::strspn(c.text, " ")]);
    }
}

// The other kind of quote is plain text, and a backslash keeps the quote after it from ending the
// value. A backslash at the end of the text must not carry the scan over the terminator. In ] "x"
// the quote does not come first, and the search does not move on to it.
INSTANTIATE_TEST_SUITE_P(Values, GetDataTest,
                         ::testing::Values(ValueCase{"DoubleQuoted", "\"abc\" rest", "abc"},
                                           ValueCase{"SingleQuotedWithDoubleQuote", "  'a\"b'", "a\"b"},
                                           ValueCase{"EscapedDoubleQuote", "\"a\\\"b\" x", "a\\\"b"},
                                           ValueCase{"EscapedSingleQuote", "'it\\'s'", "it\\'s"},
                                           ValueCase{"Empty", "\"\"", ""},
                                           ValueCase{"Unterminated", "\"unterminated", nullptr},
                                           ValueCase{"EndsInBackslash", "\"ends in backslash\\", nullptr},
                                           ValueCase{"NoQuoteFirst", "] \"x\"", nullptr},
                                           ValueCase{"NoText", "", nullptr}),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

struct ClauseCase {
    const char* name; // of the test case
    const char* text;
    const char* firstValue; // nullptr: no clause
    const char* afterEnd;   // text after the clause end; nullptr: no end
};

class FindTextTest : public ::testing::TestWithParam<ClauseCase> {};

TEST_P(FindTextTest, ClauseStartAndEnd)
{
    const ClauseCase& c = GetParam();
    // A non-null start value shows that findText itself sets end to null when it finds no clause
    // or no closing bracket.
    const char* end = reinterpret_cast<const char*>(1);
    const char* start = findText(c.text, &end);
    if (c.firstValue == nullptr) {
        EXPECT_EQ(start, nullptr);
        EXPECT_EQ(end, nullptr);
        return;
    }
    ASSERT_NE(start, nullptr);
    // The string runs from the first opening quote to the end of the whole text, not to the end of
    // the value.
    EXPECT_EQ(std::string(start), c.firstValue);
    if (c.afterEnd == nullptr) {
        EXPECT_EQ(end, nullptr);
    } else {
        ASSERT_NE(end, nullptr);
        EXPECT_STREQ(end, c.afterEnd);
    }
}

// A letter or digit next to the word text rules it out, a hyphen does not, and the search goes on
// to a later match. Brackets inside quotes or after a backslash do not count; the others nest, so
// text["a" ["b"] ]x goes to depth 2, back to 1, and ends before x at 0.
INSTANTIATE_TEST_SUITE_P(
    Clauses, FindTextTest,
    ::testing::Values(ClauseCase{"Plain", "text[\"a\"];", "\"a\"];", ";"},
                      ClauseCase{"BlanksAroundValue", "text [ 'a' ] more;", "'a' ] more;", " more;"},
                      ClauseCase{"ContextIsNoText", "context[\"a\"];", nullptr, nullptr},
                      ClauseCase{"TextsIsNoText", "texts[\"a\"];", nullptr, nullptr},
                      ClauseCase{"Text1IsNoText", "text1[\"a\"];", nullptr, nullptr},
                      ClauseCase{"TextAfterContext", "context[\"a\"] text[\"b\"]", "\"b\"]", ""},
                      ClauseCase{"TextAfterHyphen", "x-text[\"a\"]", "\"a\"]", ""},
                      ClauseCase{"UnquotedValue", "text[a]", nullptr, nullptr},
                      ClauseCase{"NoBracket", "text \"a\"", nullptr, nullptr},
                      ClauseCase{"BracketInDoubleQuotes", "text[\"a]\" ]x", "\"a]\" ]x", "x"},
                      ClauseCase{"NestedBrackets", "text[\"a\" [\"b\"] ]x", "\"a\" [\"b\"] ]x", "x"},
                      ClauseCase{"DoubleQuoteInSingleQuotes", "text['a\"' ]x", "'a\"' ]x", "x"},
                      ClauseCase{"SingleQuoteInDoubleQuotes", "text[\"a'\" ]x", "\"a'\" ]x", "x"},
                      ClauseCase{"EscapedBracket", "text[\"a\" \\] ]x", "\"a\" \\] ]x", "x"},
                      ClauseCase{"EscapedQuoteBeforeBracket", "text[\"a\\\"]\" ]x", "\"a\\\"]\" ]x", "x"},
                      ClauseCase{"NoClosingBracket", "text[\"a\"", "\"a\"", nullptr},
                      ClauseCase{"OnlyInnerBracketsClosed", "text[\"a\" [ ]", "\"a\" [ ]", nullptr},
                      ClauseCase{"EndsInBackslash", "text[\"a\" \\", "\"a\" \\", nullptr}),
    [](const ::testing::TestParamInfo<ClauseCase>& info) { return std::string(info.param.name); });

TEST(FindAttrListTest, FindsOnlyAttributeLists)
{
    // myattrlist fails the same word check as context does for findText; attrlist is found
    // although a blank precedes its bracket.
    const char* text = "text[\"a\"] myattrlist[\"b\"] attrlist [\"c\"] tail";
    const char* end = nullptr;
    const char* start = findAttrList(text, &end);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(std::string(start, 3), "\"c\"");
    EXPECT_STREQ(end, " tail");
    EXPECT_EQ(findAttrList("text[\"a\"]", &end), nullptr);
}

struct ErrorInfoCase {
    const char* name; // of the test case
    const char* text;
    std::size_t max;
    std::vector<unsigned char> bytes;
};

class GetErrorInfoTest : public ::testing::TestWithParam<ErrorInfoCase> {};

TEST_P(GetErrorInfoTest, CollectsHexBytes)
{
    const ErrorInfoCase& c = GetParam();
    // An exactly sized copy, so that a scan past the terminator shows.
    std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
    // One byte more than the maximum. It keeps 0xEE unless getErrorInfo writes past max.
    std::vector<unsigned char> out(c.max + 1, 0xEE);
    const std::size_t n = getErrorInfo(text.data(), out.data(), c.max);
    // Fatal, since a larger n could take the range below beyond out.
    ASSERT_EQ(n, c.bytes.size());
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + static_cast<long>(n)), c.bytes);
    EXPECT_EQ(out[c.max], 0xEE);
}

// Numbers need the 0x to count, so the plain 10 is passed over. Longer ones keep their low byte
// rather than saturate: 0x1234 gives 0x34. A bare 0x still yields a zero byte, and collecting
// stops at max, so 0x02 is left out.
INSTANTIATE_TEST_SUITE_P(
    Bytes, GetErrorInfoTest,
    ::testing::Values(ErrorInfoCase{"SenseBytes", "sense 0x70 0x00 0x05 10 0x24", 80, {0x70, 0x00, 0x05, 0x24}},
                      ErrorInfoCase{"CommasAndMaximum", "0x70,0x01,0x02", 2, {0x70, 0x01}},
                      ErrorInfoCase{"NoBytes", "no bytes here", 80, {}},
                      ErrorInfoCase{"LowByteOfLongerNumbers", "0x1234 0xFF", 80, {0x34, 0xFF}},
                      ErrorInfoCase{"OneDigit", "0x5", 80, {0x05}}, ErrorInfoCase{"PrefixOnly", "0x", 80, {0x00}},
                      ErrorInfoCase{"VeryLongNumber", "0x123456789abcdef0123456 0x01", 80, {0x56, 0x01}}),
    [](const ::testing::TestParamInfo<ErrorInfoCase>& info) { return std::string(info.param.name); });

} // namespace
