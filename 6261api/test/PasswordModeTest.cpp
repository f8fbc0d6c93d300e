/*
 * Checks how a password is looked up in a colon-separated security file and then derived.
 * getEncodedPassword takes the first line whose client and instance both match, XORs the password
 * bytes with the mask and encodes them in Base64; an empty result means that there is no usable
 * entry. The last two tests reach the lookup through EmulatorConfig, where parseCommandLine has to
 * run before applyPasswordMode, which works on the methods, file and passwords set by it.
 */
#include "PasswordMode.h"

#include "EmulatorConfig.h"
#include "FileWait.h"
#include "PasswordMask.h"
#include "TempDir.h"
#include "zuldService.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// 'a', 'b', 'c' XOR 0xA5 are C4 C7 C6; 'x', 'y' are DD DC.
const char* const securityText = "# client:instance:password:\n"
                                 "6261LM:6261LM-2:xy:\n"
                                 "6261LM:6261LM-1:abc:\n"
                                 "6261LM:6261LM-1:xy:\n"
                                 "6261lm:6261LM-3:abc:\n"
                                 "6261ADM:6261ADM-1:xy:\n"
                                 "broken line without colons\n"
                                 "6261LM:6261LM-4:abc\n";

// In Base64 the three bytes C4 C7 C6 give four characters, while the two bytes DD DC give three
// and a padding sign. Instance 6261LM-1 has two lines, and abc wins over xy because it comes
// first.
TEST(PasswordModeTest, FirstMatchingLineGivesTheDerivedPassword)
{
    struct Case {
        const char* app;
        const char* ai;
        const char* derived;
    };
    TempDir dir;
    const std::string path = dir.file("zuldsecurity.conf");
    writeFile(path, securityText);
    // Client names are compared with their case: 6261LM-3 stands only under the lower-case client,
    // so the upper-case one does not find it. The line of 6261LM-4 lacks the colon after its
    // password and therefore counts as no entry.
    for (const Case& c : std::vector<Case>{{"6261LM", "6261LM-1", "xMfG"},
                                           {"6261LM", "6261LM-2", "3dw="},
                                           {"6261ADM", "6261ADM-1", "3dw="},
                                           {"6261LM", "6261LM-3", ""},
                                           {"6261lm", "6261LM-1", ""},
                                           {"6261LM", "6261LM-4", ""},
                                           {"6261LM", "", ""},
                                           {"nobody", "none", ""}}) {
        EXPECT_EQ(getEncodedPassword(path, c.app, c.ai, PasswordMask::DEFAULT_MASK), c.derived) << c.app << "/" << c.ai;
    }
}

TEST(PasswordModeTest, NoPasswordWithoutFileOrArguments)
{
    TempDir dir;
    const std::string path = dir.file("zuldsecurity.conf");
    writeFile(path, securityText);
    EXPECT_EQ(getEncodedPassword(dir.file("absent.conf"), "6261LM", "6261LM-1", PasswordMask::DEFAULT_MASK), "");
    // A null client or instance has to give an empty result even though the file holds entries.
    EXPECT_EQ(getEncodedPassword(path, nullptr, "6261LM-1", PasswordMask::DEFAULT_MASK), "");
    EXPECT_EQ(getEncodedPassword(path, "6261LM", nullptr, PasswordMask::DEFAULT_MASK), "");
}

TEST(PasswordModeTest, OverlongLineGivesNoEntry)
{
    TempDir dir;
    const std::string path = dir.file("zuldsecurity.conf");
    const std::string entry = "6261LM:6261LM-1:abc:";
    // entry has 20 characters, so entry and padding together fill exactly MAX_SECURITY_LINE, and
    // the x added below makes the line one too long.
    const std::string padding(MAX_SECURITY_LINE - entry.size(), ' ');
    writeFile(path, entry + padding + "x\n" + "6261LM:6261LM-1:xy:\n" + "C:I:abc:" + padding.substr(8) + "\n");
    EXPECT_EQ(getEncodedPassword(path, "6261LM", "6261LM-1", PasswordMask::DEFAULT_MASK), "3dw=");
    EXPECT_EQ(getEncodedPassword(path, "C", "I", PasswordMask::DEFAULT_MASK), "xMfG");
}

TEST(PasswordModeTest, MaskSettingChangesTheDerivation)
{
    TempDir dir;
    const std::string path = dir.file("zuldsecurity.conf");
    writeFile(path, securityText);
    // Mask 0 leaves the bytes 61 62 63 as they are, so this is the plain Base64 text of abc; mask
    // 1 turns them into 60 63 62.
    EXPECT_EQ(getEncodedPassword(path, "6261LM", "6261LM-1", 0x00), "YWJj");
    EXPECT_EQ(getEncodedPassword(path, "6261LM", "6261LM-1", 0x01), "YGNi");
}

TEST(PasswordModeTest, OnlyExactlyPwencReplacesTheConfiguredPassword)
{
    struct Case {
        const char* method;
        const char* admMethod;
        const char* password;
        const char* admPassword;
    };
    TempDir dir;
    const std::string path = dir.file("security.conf");
    writeFile(path, securityText);
    // The user and administrator methods are judged separately, so one password can be replaced
    // while the other keeps its configured text. The comparison respects case, which is why PWENC
    // changes nothing.
    for (const Case& c : std::vector<Case>{{"pwenc", "pwenc", "xMfG", "3dw="},
                                           {"pwenc", "none", "xMfG", "admcfg"},
                                           {"PWENC", "password", "usercfg", "admcfg"},
                                           {"none", "pwenc", "usercfg", "3dw="}}) {
        EmulatorConfig settings;
        // Neither client nor instance is given, so the defaults have to lead to an abc entry for
        // the user and an xy entry for the administrator.
        std::vector<const char*> argv = {"zuld6261",  "-sf", path.c_str(), "-am", c.method, "-aam",
                                         c.admMethod, "-p",  "usercfg",    "-ap", "admcfg"};
        std::ostringstream out;
        settings.parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, nullptr);
        settings.applyPasswordMode();
        EXPECT_STREQ(settings.getZULDPassword(), c.password) << c.method << "/" << c.admMethod;
        EXPECT_STREQ(settings.getZULDAdmPassword(), c.admPassword) << c.method << "/" << c.admMethod;
    }
}

TEST(PasswordModeTest, NoMatchClearsThePasswordAndTheTraceShowsNoSecret)
{
    TempDir dir;
    const std::string path = dir.file("security.conf");
    writeFile(path, securityText);
    const std::string trace = dir.file("trace.log");
    // Started ahead of parsing, so that the search for secrets below covers what both
    // parseCommandLine and applyPasswordMode write.
    Trace::getInstance()->start(trace.c_str());
    EmulatorConfig settings;
    std::vector<const char*> argv = {"zuld6261", "-sf", path.c_str(), "-am",  "pwenc", "-i",
                                     "6261LM-9", "-p",  "usercfg",    "-aam", "pwenc"};
    std::ostringstream out;
    settings.parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, nullptr);
    settings.applyPasswordMode();
    Trace::getInstance()->start("");

    // A failed lookup must not fall back to the configured password. The -i option does not affect
    // the administrator, whose entry is still found.
    EXPECT_STREQ(settings.getZULDPassword(), "");
    EXPECT_STREQ(settings.getZULDAdmPassword(), "3dw=");
    const std::string lines = readWholeFile(trace);
    EXPECT_NE(lines.find("no entry for client 6261LM instance 6261LM-9"), std::string::npos) << lines;
    // These are the configured password, the administrator's derived one, and the one derived from
    // an entry that was not asked for.
    for (const char* secret : {"usercfg", "3dw=", "xMfG"}) {
        EXPECT_EQ(lines.find(secret), std::string::npos) << secret;
    }
}

} // namespace
