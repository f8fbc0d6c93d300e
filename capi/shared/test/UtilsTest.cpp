/*
 * Tests the small text helpers of Utils: scanning past blanks or a token, deleting a substring in
 * place, and deciding whether a text may be put between quotes. The scanners return a pointer into
 * the text they were given, so the tests compare its distance from the start, and text without a
 * match leads to the terminator.
 */
#include "Utils.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

struct ScanCase {
    std::string line;
    size_t offset;
};

TEST(UtilsTest, SkipBlanksStopsAtTheFirstNonBlank)
{
    for (const ScanCase& c : std::vector<ScanCase>{{"word", 0}, {"  \t word", 4}, {"\r\n x", 3}, {"   ", 3}, {"", 0}}) {
        // A writable copy selects the overload for non-const text. For an empty string &line[0] is
        // the terminator, so the scan has a valid place to stop.
        std::string line = c.line;
        EXPECT_EQ(Utils::skipBlanks(&line[0]) - line.c_str(), static_cast<std::ptrdiff_t>(c.offset))
            << '"' << c.line << '"';
    }
}

TEST(UtilsTest, SkipTokenStopsAtTheFirstBlank)
{
    for (const ScanCase& c :
         std::vector<ScanCase>{{"word rest", 4}, {"word\tx", 4}, {"word\n", 4}, {"word", 4}, {" lead", 0}, {"", 0}}) {
        std::string line = c.line;
        EXPECT_EQ(Utils::skipToken(&line[0]) - line.c_str(), static_cast<std::ptrdiff_t>(c.offset))
            << '"' << c.line << '"';
    }
}

TEST(UtilsTest, StrdelRemovesEveryOccurrenceIncludingThoseItForms)
{
    struct Case {
        std::string haystack;
        const char* needle;
        const char* expected;
    };
    // Deleting can join the neighbours into a new match: "aabb" loses its middle "ab", becomes
    // "ab" and ends up empty. An empty needle would match without removing anything, so it has to
    // leave the text alone.
    for (const Case& c : std::vector<Case>{{"aabb", "ab", ""},
                                           {"aaabbb", "ab", ""},
                                           {"xabyab", "ab", "xy"},
                                           {"xaabby", "ab", "xy"},
                                           {"aaa", "aa", "a"},
                                           {"abcabc", "abc", ""},
                                           {"ababcc", "abc", ""},
                                           {"hello", "xyz", "hello"},
                                           {"hello", "", "hello"},
                                           {"ab", "abc", "ab"},
                                           {"", "ab", ""}}) {
        std::string text = c.haystack;
        char* result = Utils::strdel(&text[0], c.needle);
        EXPECT_EQ(result, text.c_str());
        // Compared as C text because the string object still has its old length after the in-place
        // deletion.
        EXPECT_STREQ(result, c.expected) << c.haystack << " without " << c.needle;
    }
}

TEST(Quoting, RefusesTextsThatCouldEndTheValueOrTheStatement)
{
    // A double quote, a backslash or a semicolon makes a text unfit for quoting. Null is refused
    // as well, while an empty text is accepted.
    EXPECT_TRUE(Utils::isQuotable("VOL001"));
    EXPECT_TRUE(Utils::isQuotable(""));
    EXPECT_FALSE(Utils::isQuotable(nullptr));
    EXPECT_FALSE(Utils::isQuotable("a\"b"));
    EXPECT_FALSE(Utils::isQuotable("a\\b"));
    EXPECT_FALSE(Utils::isQuotable("a;b"));
}

TEST(SkipBlanksTest, ConstTextStopsAtFirstNonBlankOrEnd)
{
    // String literals are const, so these calls reach the overload for read-only text.
    EXPECT_STREQ(Utils::skipBlanks(" \t\r\n x"), "x");
    EXPECT_STREQ(Utils::skipBlanks("  "), "");
}

} // namespace
