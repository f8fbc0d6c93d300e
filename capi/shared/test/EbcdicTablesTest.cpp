/*
 * Checks that the two 256-entry translation tables undo each other, that neither maps two bytes to
 * the same value, and that selected characters have their expected codes. The round trips alone
 * would accept two tables that are consistently wrong, which is why fixed code points are compared
 * as well.
 */
#include "EbcdicTables.h"

#include <gtest/gtest.h>

#include <set>

TEST(EbcdicTables, EveryByteSurvivesBothRoundTrips)
{
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(EbcdicToAscii[AsciiToEbcdic[b]], b) << "ASCII byte " << b;
        EXPECT_EQ(AsciiToEbcdic[EbcdicToAscii[b]], b) << "EBCDIC byte " << b;
    }
}

TEST(EbcdicTables, BothTablesAreBijections)
{
    // A set drops duplicates, so a size of 256 means that no target value occurs twice and none is
    // missing.
    std::set<int> toEbcdic(AsciiToEbcdic, AsciiToEbcdic + 256);
    std::set<int> toAscii(EbcdicToAscii, EbcdicToAscii + 256);
    EXPECT_EQ(toEbcdic.size(), 256u);
    EXPECT_EQ(toAscii.size(), 256u);
}

// Characters where code page 1047 differs from its neighbours (037, 500),
// the letters and digits of volume serials, and the two controls that leave
// code page 1047.
TEST(EbcdicTables, KnownCodePoints)
{
    struct Case {
        unsigned char ascii;
        unsigned char ebcdic;
    };
    const Case cases[] = {
        {' ', 0x40},  {'A', 0xC1},  {'B', 0xC2},  {'C', 0xC3},  {'I', 0xC9},  {'J', 0xD1},  {'R', 0xD9},
        {'S', 0xE2},  {'Z', 0xE9},  {'a', 0x81},  {'z', 0xA9},  {'0', 0xF0},  {'9', 0xF9},  {'*', 0x5C},
        {'?', 0x6F},  {'-', 0x60},  {'[', 0xAD},  {']', 0xBD},  {'^', 0x5F},  {'|', 0x4F},  {'!', 0x5A},
        {'"', 0x7F},  {';', 0x5E},  {'\\', 0xE0}, {'{', 0xC0},  {'}', 0xD0},  {'~', 0xA1},  {'`', 0x79},
        {'\n', 0x25}, {0x00, 0x00}, {0x7F, 0x07}, {0x1C, 0x22}, {0x1E, 0x35}, {0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        // The int conversion makes the failure message show a number; an unsigned char would be
        // printed as a character.
        EXPECT_EQ(AsciiToEbcdic[c.ascii], c.ebcdic) << "ASCII " << int(c.ascii);
        EXPECT_EQ(EbcdicToAscii[c.ebcdic], c.ascii) << "EBCDIC " << int(c.ebcdic);
    }
}
