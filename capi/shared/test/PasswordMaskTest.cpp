/*
 * Covers the path from a plain password to its stored form and the parsing of a line with client,
 * instance and password. Encoding XORs each byte with a one-byte mask and then applies base64,
 * which makes the masked bytes printable. Splitting accepts three non-empty fields, each closed by
 * a colon, and ignores what follows the third.
 */
#include "PasswordMask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PasswordMaskTest, XorEncodeMasksEveryByteAndKeepsTheLength)
{
    // A byte equal to the mask turns into zero, as A5 does here, so masked text needs an explicit
    // length and cannot be handled as a C string.
    EXPECT_EQ(PasswordMask::XOREncode(std::string("\x00\x0f\xa5\xff", 4), 0xA5), std::string("\xa5\xaa\x00\x5a", 4));
    EXPECT_EQ(PasswordMask::XOREncode("abc", 0), "abc");
    EXPECT_EQ(PasswordMask::XOREncode("", 0xA5), "");
}

TEST(PasswordMaskTest, EncodedPasswordIsBase64OfTheMaskedBytes)
{
    struct Case {
        std::string password;
        unsigned char mask;
        const char* encoded;
    };
    // 'a' ^ 0xA5 = 0xC4, 'b' ^ 0xA5 = 0xC7, 'c' ^ 0xA5 = 0xC6.
    for (const Case& c : std::vector<Case>{
             {"abc", 0xA5, "xMfG"}, {"ab", 0xA5, "xMc="}, {"a", 0xA5, "xA=="}, {"abc", 0x00, "YWJj"}, {"", 0xA5, ""}}) {
        EXPECT_EQ(PasswordMask::encodePassword(c.password, c.mask), c.encoded) << c.password;
    }
    // Without a mask argument the result matches the one for 0xA5.
    EXPECT_EQ(PasswordMask::encodePassword("abc"), "xMfG");
}

TEST(PasswordMaskTest, SplitsThreeColonEndedFields)
{
    struct Case {
        std::string line;
        bool ok;
        const char* client;
        const char* instance;
        const char* password;
    };
    // Exactly MAX_FIELD characters are accepted and one more is refused. The string must outlive
    // the table below, which keeps a pointer to its characters.
    const std::string longest(PasswordMask::MAX_FIELD, 'x');
    for (const Case& c : std::vector<Case>{{"cl:in:pw:\n", true, "cl", "in", "pw"},
                                           {"cl:in:pw:trailing words", true, "cl", "in", "pw"},
                                           {" cl : in:p w:", true, " cl ", " in", "p w"},
                                           {"cl:in:" + longest + ":", true, "cl", "in", longest.c_str()},
                                           {"cl:in:" + longest + "x:", false, "", "", ""},
                                           {"cl:in:pw\n", false, "", "", ""},
                                           {"cl::pw:", false, "", "", ""},
                                           {":in:pw:", false, "", "", ""},
                                           {"cl:in::", false, "", "", ""},
                                           {"", false, "", "", ""},
                                           {"# comment", false, "", "", ""}}) {
        std::string client, instance, password;
        EXPECT_EQ(PasswordMask::splitPasswordLine(c.line, client, instance, password), c.ok) << c.line;
        // On failure all three outputs have to be empty. For "cl:in:pw" the first two fields are
        // complete, but the missing third colon means that none of them is handed out.
        EXPECT_EQ(client, c.client) << c.line;
        EXPECT_EQ(instance, c.instance) << c.line;
        EXPECT_EQ(password, c.password) << c.line;
    }
}

} // namespace
