/*
 * Feeds error responses to ResponseParser and checks which failure kind and which union fields
 * parseErrorResponse writes. errorWith wraps a loctext in a complete statement, and parseError
 * parses it and hands back the struct. The struct starts out filled with 0x5A, so a written zero
 * can be told from a byte that was left alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ResponseParser.h"

namespace {

zuldFailure prefilled()
{
    zuldFailure f;
    std::memset(&f, 0x5A, sizeof f);
    return f;
}

// Expects 1 even where the loctext yields no failure, so callers have to look at the fields.
// EXPECT is used since gtest's ASSERT macros need a function returning void.
zuldFailure parseError(const std::string& text)
{
    ResponseParser parser;
    parser.parse(text.c_str());
    zuldFailure f = prefilled();
    EXPECT_EQ(parser.parseErrorResponse(&f), 1) << text;
    return f;
}

std::string errorWith(const std::string& loctext)
{
    return "response task[\"T\"] error loctext[\"" + loctext + "\"];";
}

// The result is 10 before a parse and 13 for a null pointer. The error without loctext gives 1 and
// leaves the struct alone, although its text clause holds a message id.
TEST(ErrorResponseTest, NoDataNoRecordNoLoctext)
{
    ResponseParser parser;
    zuldFailure f = prefilled();
    EXPECT_EQ(parser.parseErrorResponse(&f), 10);
    parser.parse("response task[\"T\"] error text[\"VRZ1401E\"];");
    EXPECT_EQ(parser.parseErrorResponse(nullptr), 13);
    ASSERT_EQ(parser.parseErrorResponse(&f), 1);
    const zuldFailure untouched = prefilled();
    EXPECT_EQ(std::memcmp(&f, &untouched, sizeof f), 0);
}

TEST(ErrorResponseTest, LibrarySenseBytes)
{
    // The number 7244 decides the kind, while VRZ3004E alone gives a drive failure. The plain 10
    // is no sense byte, so 0x24 is the fourth byte and lands in info[0].
    const zuldFailure f = parseError(errorWith("VRZ3004E 7244 sense 0x70 0x00 0x05 10 0x24 0x00"));
    EXPECT_EQ(f.fi, ZULD_FI_7244);
    EXPECT_EQ(f.u.e7244.sd.err_code, 0x70u);
    EXPECT_EQ(f.u.e7244.sd.key, 5u);
    EXPECT_EQ(f.u.e7244.sd.info[0], 0x24);
    EXPECT_EQ(f.u.e7244.sd.res3[30], 0);
    const unsigned char* u = reinterpret_cast<const unsigned char*>(&f.u);
    // Zeroing stops after 80 bytes of the union, so byte 80 still has its fill.
    EXPECT_EQ(u[80], 0x5A);
    EXPECT_EQ(f.slot[0], 0x5A);
}

TEST(ErrorResponseTest, LibraryManagerCompletionCode)
{
    zuldFailure f = parseError(errorWith("VRZ1201E 6261 cc = 0x1a2b errno = 0x10"));
    EXPECT_EQ(f.fi, ZULD_FI_6261);
    EXPECT_EQ(f.u.e6261.cc, 0x1a);
    EXPECT_EQ(f.u.e6261.era, 0x2b);
    EXPECT_EQ(f.u.e6261.error, 16);
    EXPECT_EQ(f.u.e6261.numsense, 0);
    EXPECT_EQ(f.u.e6261.sd6261[127], 0);

    // Without 0x the code is still read as hex, and its low 16 bits count: 1a2b gives cc 0x1a and
    // era 0x2b.
    f = parseError(errorWith("6261 cc = 3f2e1a2b"));
    EXPECT_EQ(f.u.e6261.cc, 0x1a);
    EXPECT_EQ(f.u.e6261.era, 0x2b);
    EXPECT_EQ(f.u.e6261.error, 0);
}

TEST(ErrorResponseTest, DriveFailure)
{
    zuldFailure f =
        parseError(errorWith("VRZ3101E errno = 5 key = 0x3 asc = 0x11 ascq = 2 SCSI Sense 0x70 0x00 0x03 0x00"));
    EXPECT_EQ(f.fi, ZULD_FI_DRIVE);
    EXPECT_EQ(f.u.d.error, 5);
    EXPECT_EQ(f.u.d.sensekey, 3);
    EXPECT_EQ(f.u.d.asc, 0x11);
    EXPECT_EQ(f.u.d.ascq, 2);
    // The hex values of key and asc are not collected as sense bytes, or 0x03 would come first
    // here.
    EXPECT_EQ(f.u.d.s.sd.err_code, 0x70u);
    EXPECT_EQ(f.u.d.s.sd.key, 3u);
    EXPECT_EQ(f.u.d.s.sd.resvd3, 0);

    // Only what follows the message id counts.
    f = parseError(errorWith("errno = 9 VRZ3101E sense 0x71"));
    EXPECT_EQ(f.u.d.error, 0);
    EXPECT_EQ(f.u.d.s.sd.byte0, 0x71);
}

// A message id can supply a default error. VRZ3004E wins over VRZ3006E even when it comes second,
// and an explicit errno = 7 overrides its 8.
TEST(ErrorResponseTest, DriveErrorFromMessageId)
{
    struct Case {
        const char* loctext;
        int error;
    } cases[] = {{"VRZ3004E", 8},  {"VRZ3006E", 5},          {"VRZ3008E", 22},
                 {"VRZ3102E", 22}, {"VRZ3201E", 22},         {"VRZ3301E", 22},
                 {"VRZ3999E", 0},  {"VRZ3006E VRZ3004E", 8}, {"VRZ3004E errno = 7", 7}};
    for (const auto& c : cases) {
        const zuldFailure f = parseError(errorWith(c.loctext));
        EXPECT_EQ(f.fi, ZULD_FI_DRIVE) << c.loctext;
        EXPECT_EQ(f.u.d.error, c.error) << c.loctext;
    }
}

TEST(ErrorResponseTest, MountUnmountSystemUnknown)
{
    struct Case {
        const char* loctext;
        ZULD_FAILURE_IND fi;
    } cases[] = {{"VRZ1001E no drive", ZULD_FI_MOUNT},
                 {"VRZ1101E not mounted", ZULD_FI_UNMOUNT},
                 {"VRZ1402E not found", ZULD_FI_UNKNOWN}};
    for (const auto& c : cases) {
        const zuldFailure f = parseError(errorWith(c.loctext));
        EXPECT_EQ(f.fi, c.fi) << c.loctext;
        EXPECT_EQ(f.u.syserror.rc, 0x5A5A5A5A) << c.loctext;
    }
    zuldFailure f = parseError(errorWith("VRZ1500E open failed errno(13)"));
    EXPECT_EQ(f.fi, ZULD_FI_SYSTEM);
    EXPECT_EQ(f.u.syserror.rc, 13);
    f = parseError(errorWith("VRZ1500E errno(013)"));
    EXPECT_EQ(f.u.syserror.rc, 13);

    // Without a number in errno(), not even the indicator is written.
    f = parseError(errorWith("VRZ1500E errno(x)"));
    const zuldFailure untouched = prefilled();
    EXPECT_EQ(std::memcmp(&f, &untouched, sizeof f), 0);
}

TEST(ErrorResponseTest, OverlongNumbersSaturate)
{
    const zuldFailure f = parseError(errorWith("VRZ3101E errno = 99999999999999999999 key = -99999999999"));
    EXPECT_EQ(f.u.d.error, 2147483647);
    EXPECT_EQ(f.u.d.sensekey, -2147483647 - 1);
}

} // namespace
