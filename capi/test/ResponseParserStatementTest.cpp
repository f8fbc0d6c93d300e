/*
 * Parses one statement per case on a parser that has already read a successful task "OLD", so the
 * checks show what a new statement replaces and what it keeps. The type starts anew with the next
 * statement and is 0 if that is not recognised, while the task id changes only when the new text
 * holds a complete task clause.
 */
#include <gtest/gtest.h>

#include <string>

#include "ResponseParser.h"

namespace {

struct StatementCase {
    const char* name; // of the test case
    const char* text;
    // Return value of parse. It is needed beside type, since "response unacceptable" is recognised
    // and still has type 0.
    int recognised;
    int type;
    const char* taskId; // after a previous statement that left "OLD"
    bool taskClause;
};

class StatementTest : public ::testing::TestWithParam<StatementCase> {};

TEST_P(StatementTest, KindTaskIdAndClause)
{
    const StatementCase& c = GetParam();
    ResponseParser parser;
    // Fatal, because the "OLD" expected below has to come from here.
    ASSERT_EQ(parser.parse("response task[\"OLD\"] success;"), 1);
    EXPECT_EQ(parser.parse(c.text), c.recognised);
    EXPECT_EQ(parser.getType(), c.type);
    EXPECT_EQ(parser.getTaskId(), c.taskId);
    EXPECT_EQ(parser.hasTaskClause(), c.taskClause);
    // Compares addresses, not characters: the parser hands back the caller's pointer, so the text
    // must outlive its use.
    EXPECT_EQ(parser.getResponseData(), c.text);
}

// Key words are case-sensitive and must end at a word boundary: acceptedX fails, though the task
// id before it is still taken. A clause cut off before its quote or bracket closes leaves "OLD".
// unacceptable stands without a task, and welcome needs white space behind it, so "welcome;" fails
// and " welcome\n" passes.
INSTANTIATE_TEST_SUITE_P(
    Statements, StatementTest,
    ::testing::Values(
        StatementCase{"Accepted", "response task[\"T1\"] accepted;", 1, 3, "T1", true},
        StatementCase{"SuccessSingleQuotedTask", "response task['T1'] success text[\"a\"];", 1, 5, "T1", true},
        StatementCase{"ErrorWithBlanksAndTab", "  response\ttask [ 'T 2' ] error loctext[\"x\"];", 1, 6, "T 2", true},
        StatementCase{"CancelledWithoutBlank", "response task[\"T3\"]cancelled;", 1, 7, "T3", true},
        StatementCase{"TaskWithSingleQuote", "response task[\"a'b\"] success;", 1, 5, "a'b", true},
        StatementCase{"AcceptedX", "response task[\"T4\"] acceptedX;", 0, 0, "T4", true},
        StatementCase{"Accepted1", "response task[\"T4\"] accepted1;", 0, 0, "T4", true},
        StatementCase{"TaskUnacceptable", "response task[\"T5\"] unacceptable;", 0, 0, "T5", true},
        StatementCase{"SuccessCapital", "response task[\"T6\"] Success;", 0, 0, "T6", true},
        StatementCase{"Unacceptable", "response unacceptable;", 1, 0, "OLD", false},
        StatementCase{"UnacceptableWithoutSemicolon", "response  unacceptable", 1, 0, "OLD", false},
        StatementCase{"TaskUnterminatedBracket", "response task[\"T7\" unacceptable;", 0, 0, "OLD", false},
        StatementCase{"TaskUnterminatedQuote", "response task[\"T8] unacceptable;", 0, 0, "OLD", false},
        StatementCase{"UnacceptableX", "response unacceptableX;", 0, 0, "OLD", false},
        StatementCase{"ResponseAlone", "response;", 0, 0, "OLD", false},
        StatementCase{"ResponseTaskWithoutBlank", "responsetask[\"T9\"] success;", 0, 0, "OLD", false},
        StatementCase{"Welcome", "welcome client;", 1, 1, "OLD", false},
        StatementCase{"WelcomeWithBlanks", " welcome\n", 1, 1, "OLD", false},
        StatementCase{"WelcomeAlone", "welcome;", 0, 0, "OLD", false},
        StatementCase{"Unwelcome", "unwelcome bad password;", 1, 2, "OLD", false},
        StatementCase{"UnwelcomeAlone", "unwelcome;", 0, 0, "OLD", false},
        StatementCase{"WelcomeCapital", "Welcome client;", 0, 0, "OLD", false},
        StatementCase{"Empty", "", 0, 0, "OLD", false}),
    [](const ::testing::TestParamInfo<StatementCase>& info) { return std::string(info.param.name); });

TEST(ResponseParserTest, StartsEmpty)
{
    ResponseParser parser;
    EXPECT_EQ(parser.getType(), 0);
    EXPECT_EQ(parser.getTaskId(), "");
    EXPECT_EQ(parser.getResponseData(), nullptr);
    EXPECT_FALSE(parser.hasTaskClause());
}

// A null text clears type and data pointer, but the task id survives as it does after a statement
// without a task clause.
TEST(ResponseParserTest, NullTextIsNotRecognisedAndKeepsTaskId)
{
    ResponseParser parser;
    ASSERT_EQ(parser.parse("response task['T1'] accepted;"), 1);
    EXPECT_EQ(parser.parse(nullptr), 0);
    EXPECT_EQ(parser.getType(), 0);
    EXPECT_EQ(parser.getResponseData(), nullptr);
    EXPECT_EQ(parser.getTaskId(), "T1");
}

} // namespace
