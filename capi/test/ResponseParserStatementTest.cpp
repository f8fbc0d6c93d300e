#include <gtest/gtest.h>

#include <string>

#include "ResponseParser.h"

namespace {

struct StatementCase {
    const char* text;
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
    ASSERT_EQ(parser.parse("response task[\"OLD\"] success;"), 1);
    EXPECT_EQ(parser.parse(c.text), c.recognised);
    EXPECT_EQ(parser.getType(), c.type);
    EXPECT_EQ(parser.getTaskId(), c.taskId);
    EXPECT_EQ(parser.hasTaskClause(), c.taskClause);
    EXPECT_EQ(parser.getResponseData(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, StatementTest,
    ::testing::Values(StatementCase{"response task[\"T1\"] accepted;", 1, 3, "T1", true},
                      StatementCase{"response task['T1'] success text[\"a\"];", 1, 5, "T1", true},
                      StatementCase{"  response\ttask [ 'T 2' ] error loctext[\"x\"];", 1, 6, "T 2", true},
                      StatementCase{"response task[\"T3\"]cancelled;", 1, 7, "T3", true},
                      StatementCase{"response task[\"a'b\"] success;", 1, 5, "a'b", true},
                      StatementCase{"response task[\"T4\"] acceptedX;", 0, 0, "T4", true},
                      StatementCase{"response task[\"T4\"] accepted1;", 0, 0, "T4", true},
                      StatementCase{"response task[\"T5\"] unacceptable;", 0, 0, "T5", true},
                      StatementCase{"response task[\"T6\"] Success;", 0, 0, "T6", true},
                      StatementCase{"response unacceptable;", 1, 0, "OLD", false},
                      StatementCase{"response  unacceptable", 1, 0, "OLD", false},
                      StatementCase{"response task[\"T7\" unacceptable;", 0, 0, "OLD", false},
                      StatementCase{"response task[\"T8] unacceptable;", 0, 0, "OLD", false},
                      StatementCase{"response unacceptableX;", 0, 0, "OLD", false},
                      StatementCase{"response;", 0, 0, "OLD", false},
                      StatementCase{"responsetask[\"T9\"] success;", 0, 0, "OLD", false},
                      StatementCase{"welcome client;", 1, 1, "OLD", false},
                      StatementCase{" welcome\n", 1, 1, "OLD", false}, StatementCase{"welcome;", 0, 0, "OLD", false},
                      StatementCase{"unwelcome bad password;", 1, 2, "OLD", false},
                      StatementCase{"unwelcome;", 0, 0, "OLD", false},
                      StatementCase{"Welcome client;", 0, 0, "OLD", false}, StatementCase{"", 0, 0, "OLD", false}));

TEST(ResponseParserTest, StartsEmpty)
{
    ResponseParser parser;
    EXPECT_EQ(parser.getType(), 0);
    EXPECT_EQ(parser.getTaskId(), "");
    EXPECT_EQ(parser.getResponseData(), nullptr);
    EXPECT_FALSE(parser.hasTaskClause());
}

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
