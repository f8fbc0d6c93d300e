/*
 * Checks the lookup of a password by client and instance in a text file of colon-separated lines.
 * The tests write a small file into a scratch folder, or leave it absent, then compare the lookup
 * with the same password put through PasswordMask, since the result is the transformed text and
 * not the plain one. An empty string stands for no entry as well as for no file.
 */
#include "PasswordFile.h"

#include "AgentLog.h"
#include "Base64.h"
#include "PasswordMask.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

namespace {

struct LookupCase {
    const char* name;
    const char* file;
    const char* client;
    const char* instance;
    const char* password; // before the transformation; null: no entry
};

class LookupTable : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupTable, FindsTheEntry)
{
    const LookupCase& c = GetParam();
    ScratchDir dir;
    dir.write("pw", c.file);
    // The lookup hands back the encoded password, so the plain text of the row goes through the
    // same encoding; a null password expects the empty string.
    std::string expected = c.password ? PasswordMask::encodePassword(c.password, PasswordMask::DEFAULT_MASK) : "";
    EXPECT_EQ(PasswordFile::lookupPassword(dir.file("pw"), c.client, c.instance, PasswordMask::DEFAULT_MASK), expected);
}

// Client and instance must match exactly, case included, and a password counts only with a colon
// behind it: "app:ai:secret" gives no entry, while a carriage return after that colon does no
// harm.
const LookupCase lookupCases[] = {
    {"First", "app:ai:secret:\n", "app", "ai", "secret"},
    {"SecondLine", "other:ai:x:\napp:ai:secret:\n", "app", "ai", "secret"},
    {"FirstMatchWins", "app:ai:one:\napp:ai:two:\n", "app", "ai", "one"},
    {"CarriageReturn", "app:ai:secret:\r\n", "app", "ai", "secret"},
    {"ExactCase", "APP:ai:secret:\n", "app", "ai", nullptr},
    {"InstanceDiffers", "app:other:secret:\n", "app", "ai", nullptr},
    {"TwoFields", "app:ai\n", "app", "ai", nullptr},
    {"NoClosingColon", "app:ai:secret\n", "app", "ai", nullptr},
    {"Empty", "", "app", "ai", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Files, LookupTable, ::testing::ValuesIn(lookupCases),
                         [](const ::testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST(PasswordFile, MaskSettingChangesTheResult)
{
    ScratchDir dir;
    dir.write("pw", "app:ai:secret:\n");
    EXPECT_EQ(PasswordFile::lookupPassword(dir.file("pw"), "app", "ai", 0x3C),
              base64::base64Encode(PasswordMask::XOREncode("secret", 0x3C)));
}

TEST(PasswordFile, OverlongLineIsNoEntry)
{
    ScratchDir dir;
    // The first line is MAX_LINE + 8 characters long: 7 for "app:ai:", the x's and the closing
    // colon. It names the wanted entry, so a result of "short" proves that it was passed over
    // whole.
    dir.write("pw", "app:ai:" + std::string(PasswordFile::MAX_LINE, 'x') + ":\napp:ai:short:\n");
    EXPECT_EQ(PasswordFile::lookupPassword(dir.file("pw"), "app", "ai", PasswordMask::DEFAULT_MASK),
              PasswordMask::encodePassword("short", PasswordMask::DEFAULT_MASK));
}

TEST(PasswordFile, MissingFileGivesEmpty)
{
    ScratchDir dir;
    EXPECT_EQ(PasswordFile::lookupPassword(dir.file("absent"), "app", "ai", PasswordMask::DEFAULT_MASK), "");
}

} // namespace
