/*
 * Checks the quoting by a round trip: quoted text goes through Windows' own parser and must come
 * back as the original arguments. One further test also fixes the exact text of a full command
 * line.
 */
#include "ChildCommandLine.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <shellapi.h>

namespace {

// The arguments Windows' own parser finds in a command line.
std::vector<std::string> parseCommandLine(const std::string& commandLine)
{
    // Widens char by char, which is right only for ASCII, as in these cases.
    std::wstring wide(commandLine.begin(), commandLine.end());
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::string> parsed;
    for (int i = 0; i < count; ++i) {
        std::wstring argument = arguments[i];
        parsed.emplace_back(argument.begin(), argument.end());
    }
    // The array and its strings share one block, so one call frees both.
    LocalFree(arguments);
    return parsed;
}

struct QuotingCase {
    const char* name;
    const char* argument;
};

class QuoteArgumentTest : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(QuoteArgumentTest, ParsesBackToTheSameSingleArgument)
{
    std::string argument = GetParam().argument;
    // The parser reads the first item by program-name rules, so a dummy name puts the argument
    // under the ordinary ones.
    EXPECT_EQ(parseCommandLine("prog.exe " + quoteArgument(argument)),
              (std::vector<std::string>{"prog.exe", argument}));
}

// In BackslashesBeforeQuote, the two backslashes before the quote become five: two doubled, plus
// one to escape the quote. In TrailingBackslash the last one is doubled, or it would escape the
// closing quote.
INSTANTIATE_TEST_SUITE_P(
    Arguments, QuoteArgumentTest,
    ::testing::Values(QuotingCase{"Plain", "C:\\scripts\\hdm.pl"}, QuotingCase{"Blanks", "C:\\my scripts\\host dm.pl"},
                      QuotingCase{"Empty", ""}, QuotingCase{"TrailingBackslash", "C:\\my scripts\\"},
                      QuotingCase{"Quote", "a\"b"}, QuotingCase{"BackslashesBeforeQuote", "a\\\\\"b"},
                      QuotingCase{"QuoteThenOption", "x.pl\" -e \"print 1"},
                      QuotingCase{"UncPath", "\\\\host\\share\\x.pl"}),
    [](const ::testing::TestParamInfo<QuotingCase>& info) { return info.param.name; });

TEST(ChildCommandLineTest, QuotesBothPathsSoBlanksStayInside)
{
    std::string line = childCommandLine("C:\\Program Files\\Perl\\perl.exe", "C:\\host dm\\hdm.pl");
    EXPECT_EQ(line, "\"C:\\Program Files\\Perl\\perl.exe\" \"C:\\host dm\\hdm.pl\"");
    EXPECT_EQ(parseCommandLine(line),
              (std::vector<std::string>{"C:\\Program Files\\Perl\\perl.exe", "C:\\host dm\\hdm.pl"}));
}

} // namespace
