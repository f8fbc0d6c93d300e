/*
 * Parses small credential texts and checks which client, instance and password triples are
 * admitted, and that a line with the wrong number of fields throws ConfigError.
 */
#include "Credentials.h"

#include <gtest/gtest.h>

TEST(Credentials, AdmitsOnlyListedTriples)
{
    // The comment and the blank line are skipped and extra blanks do not count. A line of two
    // fields stands for an empty password, so other/box is admitted with "" but not with "x".
    Credentials c = Credentials::parse("# client instance password\n"
                                       "app ai secret\n"
                                       "\n"
                                       "  other   box  \n",
                                       "creds");
    struct Case {
        const char* client;
        const char* instance;
        const char* password;
        bool admitted;
    };
    const Case cases[] = {
        {"app", "ai", "secret", true},     {"app", "ai", "Secret", false}, {"app", "ai", "", false},
        {"app", "box", "secret", false},   {"other", "box", "", true},     {"other", "box", "x", false},
        {"nobody", "ai", "secret", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.client) + " " + k.instance + " " + k.password);
        EXPECT_EQ(c.admits(k.client, k.instance, k.password), k.admitted);
    }
    // A default object admits everyone, while one parsed from an empty text admits nobody; the two
    // must not be confused.
    EXPECT_TRUE(Credentials().admits("anyone", "anywhere", "anything"));
    EXPECT_FALSE(Credentials::parse("", "empty").admits("app", "ai", ""));
}

TEST(Credentials, BadLinesNameFileAndLine)
{
    // The inner handler checks the text and throws again, so that EXPECT_THROW still sees the
    // exception type.
    EXPECT_THROW(
        try { Credentials::parse("app ai pw\nlonely\n", "creds"); } catch (const ConfigError& e) {
            EXPECT_STREQ(e.what(), "creds:2: expected \"client instance password\", found 1 fields");
            throw;
        },
        ConfigError);
    EXPECT_THROW(Credentials::parse("a b c d\n", "creds"), ConfigError);
}
