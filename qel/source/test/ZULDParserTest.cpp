/*
 * Checks how the parser turns one server statement into a type and a list of strings, and where it
 * leaves the stream. parseText() feeds a text through a StringInputStream, which limits the bytes
 * per read, and a BufferedInputStream, parses one statement and then drains what is left. That
 * rest matters as much as the result: the next parse on the same stream starts there, whether the
 * statement was accepted or refused.
 */
#include "ZULDParser.h"

#include "BufferedInputStream.h"
#include "StringInputStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ParseCase {
    const char* name;
    std::string input;
    bool accepted;
    int type;
    std::vector<std::string> strings;
    // What the next reads of the stream give after the parse.
    std::string rest;
};

std::string restOf(BufferedInputStream& in)
{
    std::string rest;
    // The value is tested as an int before it is narrowed to a char, because a negative one marks
    // the end of the stream.
    for (int c; (c = in.read()) >= 0;) {
        rest += static_cast<char>(c);
    }
    return rest;
}

struct Parsed {
    bool accepted;
    int type;
    std::vector<std::string> strings;
    std::string rest;
};

// A typeBefore other than NONE makes the parser read a cancelled answer first, so the type it
// holds before the real parse is CANCELLED whichever value is passed.
Parsed parseText(const std::string& text, size_t chunk, int typeBefore = ZULDParser::NONE)
{
    StringInputStream source(text, chunk);
    BufferedInputStream in(&source, 512);
    ZULDParser parser;
    if (typeBefore != ZULDParser::NONE) {
        StringInputStream earlier("response task[\"0\"] cancelled;", 512);
        BufferedInputStream earlierIn(&earlier, 512);
        parser.setInputStream(&earlierIn);
        EXPECT_TRUE(parser.parse());
    }
    // This does not clear the type left by an earlier parse, which the test with the task clause
    // alone depends on.
    parser.reset();
    parser.setInputStream(&in);
    Parsed p;
    p.accepted = parser.parse();
    p.type = parser.getType();
    // The null past the last string ends the loop. An empty string is not null, so it is collected
    // like any other. The texts are copied because the parser that owns them ends with this
    // function.
    for (size_t i = 0; parser.getString(i) != nullptr; ++i) {
        p.strings.push_back(parser.getString(i));
    }
    p.rest = restOf(in);
    return p;
}

class ParserTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserTable, TypeStringsAndRest)
{
    const ParseCase& c = GetParam();
    // Whole fills and one byte per receive must parse alike.
    for (size_t chunk : {size_t(512), size_t(1), size_t(7)}) {
        // A chunk of 7 cuts through words and strings: the first read of a response statement ends
        // at "respons", inside the keyword.
        Parsed p = parseText(c.input, chunk);
        EXPECT_EQ(p.accepted, c.accepted) << "chunk " << chunk;
        // After a refusal the type and the strings are left unchecked, which is why those rows
        // carry just 0 and an empty list.
        if (c.accepted) {
            EXPECT_EQ(p.type, c.type) << "chunk " << chunk;
            EXPECT_EQ(p.strings, c.strings) << "chunk " << chunk;
        }
        if (chunk == 512) {
            EXPECT_EQ(p.rest, c.rest);
        }
    }
}

// A refused statement is still read up to its semicolon, so "success text[1];next;" leaves "next;"
// for the following parse. Of an error clause only the second string is kept, and the strings of a
// message clause are dropped: error["X" "Y"] with a message gives just Y. An unknown word after a
// complete answer ends the statement there and is itself consumed, so extra["z"]; leaves ["z"]; in
// the stream. A NUL byte ends a statement as a semicolon does.
const ParseCase parseCases[] = {
    {"Accepted", "response task[\"1\"] accepted;", true, ZULDParser::ACCEPTED, {}, ""},
    {"Unacceptable", "response task[\"1\"] unacceptable;", true, ZULDParser::UNACCEPTABLE, {}, ""},
    {"Cancelled", "response task[\"1\"] cancelled;", true, ZULDParser::CANCELLED, {}, ""},
    {"SuccessWithoutText", "response task[\"1\"] success;", true, ZULDParser::SUCCESS, {}, ""},
    {"SuccessTexts",
     "response task[\"1\"] success text[\"A\" \"B\"] text[\"C\"];",
     true,
     ZULDParser::SUCCESS,
     {"A", "B", "C"},
     ""},
    {"ErrorWithMessage",
     "response task[\"1\"] error[\"X\" \"Y\"] message[id[\"p\" \"q\"] arguments[\"a\"]];",
     true,
     ZULDParser::ERROR,
     {"Y"},
     ""},
    {"ErrorWithoutMessage",
     "response task[\"1\"] error[\"ORV\" \"VRZ1003E volume busy\"];",
     true,
     ZULDParser::ERROR,
     {"VRZ1003E volume busy"},
     ""},
    {"Welcome", "welcome language[\"x\"] servername[\"y\"];", true, ZULDParser::WELCOME, {}, ""},
    {"WelcomePassword", "welcome password[\"p\"];", true, ZULDParser::WELCOME, {}, ""},
    {"WelcomeAloneIsAnError", "welcome;response task[\"2\"] accepted;", false, 0, {}, "response task[\"2\"] accepted;"},
    {"Unwelcome", "unwelcome \"not\" \"you\";", true, ZULDParser::UNWELCOME, {}, ""},
    {"UnwelcomeWithoutString", "unwelcome;", false, 0, {}, ""},
    {"KeywordsInAnyCase", "RESPONSE Task[\"1\"] SUCCESS TEXT[\"v\"];", true, ZULDParser::SUCCESS, {"v"}, ""},
    {"EscapedQuote",
     "response task[\"1\"] success text[\"a\\\"b\" \"c\\\\d\"];",
     true,
     ZULDParser::SUCCESS,
     {"a\"b", "c\\d"},
     ""},
    {"SingleQuotes", "response task['1'] success text['it \"is\"'];", true, ZULDParser::SUCCESS, {"it \"is\""}, ""},
    {"EmptyString", "response task[\"1\"] success text[\"\" \"x\"];", true, ZULDParser::SUCCESS, {"", "x"}, ""},
    {"NonKeywordEndsStatement",
     "response task[\"1\"] success text[\"A\"] extra[\"z\"];",
     true,
     ZULDParser::SUCCESS,
     {"A"},
     "[\"z\"];"},
    {"LineBreaksAreBlanks", "response\r\n task[\"1\"]\n\taccepted\n;", true, ZULDParser::ACCEPTED, {}, ""},
    {"TrailingBytesStay",
     "response task[\"1\"] accepted;response task[\"1\"] success;",
     true,
     ZULDParser::ACCEPTED,
     {},
     "response task[\"1\"] success;"},
    {"IntegerIsAnError", "response task[\"1\"] success text[1];next;", false, 0, {}, "next;"},
    {"DotIsAnError", "response task[\"1\"] . accepted;", false, 0, {}, ""},
    {"BracketsAreAnError", "response task[\"1\"] (accepted);", false, 0, {}, ""},
    {"OtherCharacterIsAnError", "response task[\"1\"] = accepted; x", false, 0, {}, " x"},
    {"EmptyTextClause", "response task[\"1\"] success text[];", false, 0, {}, ""},
    {"ErrorNeedsTwoStrings", "response task[\"1\"] error[\"X\"];", false, 0, {}, ""},
    {"MessageNeedsContent", "response task[\"1\"] error[\"X\" \"Y\"] message;", false, 0, {}, ""},
    {"ResponseWithoutArguments", "response;", false, 0, {}, ""},
    {"UnknownFirstWord", "hello;", false, 0, {}, ""},
    {"CutInsideString", "response task[\"1\"] success text[\"abc", false, 0, {}, ""},
    {"CutAfterKeyword", "response task[\"1\"] success text[", false, 0, {}, ""},
    {"LineFeedInsideString", "response task[\"1\"] success text[\"a\nb\"];more", false, 0, {}, "more"},
    {"NulEndsStatement",
     std::string("response task[\"1\"] accepted") + '\0' + " rest",
     true,
     ZULDParser::ACCEPTED,
     {},
     " rest"},
    {"EmptyInput", "", false, 0, {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Statements, ParserTable, ::testing::ValuesIn(parseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(ZULDParser, TaskClauseAloneKeepsThePreviousType)
{
    // The statement is well formed but has no word for the outcome, so nothing sets a new type and
    // the one from the earlier answer remains.
    Parsed p = parseText("response task[\"1\"];", 512, ZULDParser::CANCELLED);
    EXPECT_TRUE(p.accepted);
    EXPECT_EQ(p.type, ZULDParser::CANCELLED);
}

TEST(ZULDParser, ClearForgetsTheType)
{
    StringInputStream source("response task[\"1\"] success text[\"A\"];", 512);
    BufferedInputStream in(&source, 512);
    ZULDParser parser;
    parser.setInputStream(&in);
    ASSERT_TRUE(parser.parse());
    // Unlike the reset() in parseText(), this drops the type as well, and the strings with it.
    parser.clear();
    EXPECT_EQ(parser.getType(), ZULDParser::NONE);
    EXPECT_EQ(parser.getString(0), nullptr);
}

// Collected strings must stay right while the token texts grow many times
// over: they are kept as offsets, not as pointers into the moving buffer.
TEST(ZULDParser, StringsSurviveBufferGrowth)
{
    std::string statement = "response task[\"1\"] success text[";
    std::vector<std::string> expected;
    // The values have 0 to 49 x's behind their number, so their lengths keep changing. Together
    // they make 9940 characters, far more than one read of 512 bytes delivers.
    for (int i = 0; i < 300; ++i) {
        expected.push_back("value-" + std::to_string(i) + std::string(static_cast<size_t>(i % 50), 'x'));
        statement += "\"" + expected.back() + "\" ";
    }
    statement += "];";
    Parsed p = parseText(statement, 512);
    ASSERT_TRUE(p.accepted);
    EXPECT_EQ(p.strings, expected);
}

TEST(ZULDParser, OverlongStatementIsRefused)
{
    // A single string, ten characters longer than the limit for the text of a statement, so the
    // size alone is the reason for the refusal.
    std::string statement =
        "response task[\"1\"] success text[\"" + std::string(ZULDParser::MAX_STATEMENT_TEXT + 10, 'a') + "\"];next";
    Parsed p = parseText(statement, 4096);
    EXPECT_FALSE(p.accepted);
    // How much of the refused statement stays in the stream is left open; what follows it must
    // still be there.
    EXPECT_EQ(p.rest.substr(p.rest.size() - 4), "next");
}

TEST(ZULDParser, StringIndexPastTheEndIsNull)
{
    Parsed p = parseText("response task[\"1\"] success text[\"A\"];", 512);
    ASSERT_EQ(p.strings.size(), 1u);
    // parseText() returns copies only and its parser is gone by now, so asking for indexes past
    // the end takes a parser of its own.
    StringInputStream source("response task[\"1\"] success text[\"A\"];", 512);
    BufferedInputStream in(&source, 512);
    ZULDParser parser;
    parser.setInputStream(&in);
    ASSERT_TRUE(parser.parse());
    EXPECT_STREQ(parser.getString(0), "A");
    EXPECT_EQ(parser.getString(1), nullptr);
    EXPECT_EQ(parser.getString(100), nullptr);
}

TEST(ZULDParser, NoStreamFails)
{
    ZULDParser parser;
    // setInputStream() has not been called, and parse() must answer that with false.
    EXPECT_FALSE(parser.parse());
}

} // namespace
