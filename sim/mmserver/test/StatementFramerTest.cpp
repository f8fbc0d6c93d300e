/*
 * Checks how a byte stream is cut into statements at semicolons, and how the size limit stops
 * that. Input is appended to a framer, next is called until it gives nothing, and the rest is
 * looked at through pending or overLimit. The first test feeds the same input whole and byte by
 * byte, since a network read may end anywhere, even inside an escape.
 */
#include "StatementFramer.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Drains the framer; an empty result from next means that no complete statement is left, or that
// the limit was passed.
std::vector<std::string> frameAll(StatementFramer& framer)
{
    std::vector<std::string> out;
    while (auto s = framer.next())
        out.push_back(*s);
    return out;
}

} // namespace

TEST(StatementFramer, EndsStatementsOnlyAtSemicolonsOutsideQuotes)
{
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> statements;
        std::string pending;
    };
    // Bytes after a semicolon belong to the next statement, so "a;\nb;\n" gives "a;" and "\nb;"
    // and leaves a line feed pending.
    const Case cases[] = {
        {"plain", "a[\"1\"];", {"a[\"1\"];"}, ""},
        {"two with line feeds", "a;\nb;\n", {"a;", "\nb;"}, "\n"},
        {"in double quotes", "a[\"x;y\"];", {"a[\"x;y\"];"}, ""},
        {"in single quotes", "a['x;y'];", {"a['x;y'];"}, ""},
        {"escaped quote stays inside", "a[\"x\\\";y\"];", {"a[\"x\\\";y\"];"}, ""},
        {"escaped backslash ends the escape", "a[\"x\\\\\"];b;", {"a[\"x\\\\\"];", "b;"}, ""},
        {"other quote kind is literal", "a[\"it's;\"];", {"a[\"it's;\"];"}, ""},
        {"backslash outside quotes is literal", "a\\;b;", {"a\\;", "b;"}, ""},
        {"unended statement waits", "a;b[\"x;", {"a;"}, "b[\"x;"},
        {"nothing", "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatementFramer whole;
        whole.append(c.input);
        EXPECT_EQ(frameAll(whole), c.statements);
        EXPECT_EQ(whole.pending(), c.pending);

        // The same bytes one at a time frame the same.
        StatementFramer bytewise;
        std::vector<std::string> got;
        for (char ch : c.input) {
            bytewise.append(std::string(1, ch));
            auto more = frameAll(bytewise);
            got.insert(got.end(), more.begin(), more.end());
        }
        EXPECT_EQ(got, c.statements);
        EXPECT_EQ(bytewise.pending(), c.pending);
    }
}

TEST(StatementFramer, StopsAtTheLimit)
{
    struct Case {
        const char* name;
        std::string input;
        bool over;
        std::vector<std::string> statements;
    };
    // The limit of 9 bytes includes the semicolon: "abcdefgh;" just fits, and "abcdefghi;" has 10.
    // Nine bytes without an end are not over yet; the tenth makes them so.
    const Case cases[] = {
        {"exactly the limit", "abcdefgh;", false, {"abcdefgh;"}},
        {"ended one byte over", "abcdefghi;", true, {}},
        {"unended over", "abcdefghij", true, {}},
        {"unended at the limit", "abcdefghi", false, {}},
        {"later statements count from their own start", "abcdefgh;abcdefgh;", false, {"abcdefgh;", "abcdefgh;"}},
        {"quoted semicolons count", "a[\";;;;;;;;\"];", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatementFramer framer(9);
        framer.append(c.input);
        EXPECT_EQ(frameAll(framer), c.statements);
        EXPECT_EQ(framer.overLimit(), c.over);
    }
}
