/*
 * Runs Utils::getNameValue over configuration-style lines and checks the result code together with
 * the two pointers it sets. The function cuts the line up in place, so name and value are parts of
 * the caller's buffer and live as long as it does.
 */
#include "Utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::string line;
    int result;
    const char* name;
    const char* value;
};

TEST(UtilsNameValueTest, SplitsNameAndValueInPlace)
{
    // An unquoted value ends at the first blank. A quoted one runs to the closing quote, or to the
    // end of the line if there is none, and text before the opening quote is dropped. The first
    // '=' separates, so "key==v" gives "=v".
    for (const Case& c : std::vector<Case>{
             {"  key = value tail", 1, "key", "value"},
             {"key=\"a b\"c", 1, "key", "a b"},
             {"key=value\n", 1, "key", "value"},
             {"key\t=\tvalue", 1, "key", "value"},
             {"key ignored words = value", 1, "key", "value"},
             {"key=", 1, "key", ""},
             {"key =   ", 1, "key", ""},
             {"key = \"\" tail", 1, "key", ""},
             {"key = \"no closing quote", 1, "key", "no closing quote"},
             {"key = x\"a b\"", 1, "key", "a b"},
             {"key==v", 1, "key", "=v"},
             {"#key = value", 0, nullptr, nullptr},
             {"   # key = value", 0, nullptr, nullptr},
             {"name", 0, nullptr, nullptr},
             {"name   ", 0, nullptr, nullptr},
             {"name second", 0, nullptr, nullptr},
             {"= value", 0, nullptr, nullptr},
             {"", 0, nullptr, nullptr},
             {" \t\n", 0, nullptr, nullptr},
         }) {
        // The function writes into its argument, so it gets a copy and the original stays usable
        // for messages.
        std::string line = c.line;
        // Both pointers start out non-null; finding null after a refused line proves that the call
        // cleared them.
        char* name = &line[0];
        char* value = &line[0];
        ASSERT_EQ(Utils::getNameValue(&line[0], &name, &value), c.result) << '"' << c.line << '"';
        if (c.result == 0) {
            EXPECT_EQ(name, nullptr) << '"' << c.line << '"';
            EXPECT_EQ(value, nullptr) << '"' << c.line << '"';
            continue;
        }
        EXPECT_STREQ(name, c.name) << '"' << c.line << '"';
        EXPECT_STREQ(value, c.value) << '"' << c.line << '"';
        // The end position is allowed because an empty value, as in "key=", may point at the
        // terminator.
        EXPECT_TRUE(name >= line.c_str() && value <= line.c_str() + line.size())
            << "name and value point into the line";
    }
}

} // namespace
