/*
 * Lays raw bytes over the device record structs and checks which value each bit field then shows.
 * Every test zeroes its record, sets whole bytes and reads the named fields, so a changed field
 * order, width or offset makes it fail.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "zuldRecords.h"

namespace {

TEST(SenseDataTest, FixedFormatFieldsByBitPosition)
{
    // Offset 2 holds the key 5, offset 7 the length 10, and offsets 12 and 13 hold asc and ascq.
    const unsigned char bytes[] = {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x24, 0x00};
    sddgen s;
    std::memset(&s, 0, sizeof s);
    std::memcpy(&s, bytes, sizeof bytes);
    EXPECT_EQ(s.err_code, 0x70u);
    EXPECT_EQ(s.valid, 0u);
    EXPECT_EQ(s.key, 5u);
    EXPECT_EQ(s.addlen, 10);
    EXPECT_EQ(s.asc, 0x24);
    EXPECT_EQ(s.ascq, 0);

    // 0xF0 is 1 1110000: the top bit is valid, and the lower seven still give 0x70.
    s.byte0 = 0xF0;
    // 0xE6 is 1 1 1 0 0110, read from the top bit down as fm, eom, ili, resvd1 and key 6.
    s.byte2 = 0xE6;
    // 0xBD is 1 0 11 1 101, which gives sksv 1, cd 0, resvd2 3, bpv 1 and sim 5.
    s.byte15 = 0xBD;
    EXPECT_EQ(s.valid, 1u);
    EXPECT_EQ(s.err_code, 0x70u);
    EXPECT_EQ(s.fm, 1u);
    EXPECT_EQ(s.eom, 1u);
    EXPECT_EQ(s.ili, 1u);
    EXPECT_EQ(s.resvd1, 0u);
    EXPECT_EQ(s.key, 6u);
    EXPECT_EQ(s.sksv, 1u);
    EXPECT_EQ(s.cd, 0u);
    EXPECT_EQ(s.resvd2, 3u);
    EXPECT_EQ(s.bpv, 1u);
    EXPECT_EQ(s.sim, 5u);
}

TEST(SenseDataTest, VendorBitsOfDriveAndLibrary)
{
    sdd7252 d;
    std::memset(&d, 0, sizeof d);
    d.byte23 = 0xA5;
    d.byte24 = 0x81;
    d.byte70 = 0x7F;
    // 0xB3 is 1 0 1 10011, so the five low bits give res2 0x13.
    d.byte80 = 0xB3;
    EXPECT_EQ(d.maf, 0xAu);
    EXPECT_EQ(d.mas, 0x5u);
    EXPECT_EQ(d.ir, 1u);
    EXPECT_EQ(d.lwp, 1u);
    EXPECT_EQ(d.hic, 0u);
    EXPECT_EQ(d.crnm, 0u);
    EXPECT_EQ(d.crrr, 1u);
    EXPECT_EQ(d.res1, 0x3Fu);
    EXPECT_EQ(d.vlfv, 1u);
    EXPECT_EQ(d.vlse, 0u);
    EXPECT_EQ(d.vlie, 1u);
    EXPECT_EQ(d.res2, 0x13u);

    sdl7244 l;
    std::memset(&l, 0, sizeof l);
    l.byte23 = 0x82;
    EXPECT_EQ(l.mc, 1u);
    EXPECT_EQ(l.lss, 0u);
    EXPECT_EQ(l.acc, 1u);
    EXPECT_EQ(l.fail2, 0u);
}

TEST(ElementStatusTest, FlagBitsOfByteTwo)
{
    elementStatus e;
    std::memset(&e, 0, sizeof e);
    e.byte2 = 0x09;
    EXPECT_EQ(e.access, 1u);
    EXPECT_EQ(e.full, 1u);
    // The fields are unsigned, so a sum of 0 proves that all four are 0.
    EXPECT_EQ(e.inenab + e.exenab + e.except + e.impexp, 0u);
    e.byte6 = 0xB5;
    e.byte9 = 0x40;
    EXPECT_EQ(e.notbus, 1u);
    EXPECT_EQ(e.idvalid, 1u);
    EXPECT_EQ(e.luvalid, 1u);
    EXPECT_EQ(e.lun, 5u);
    EXPECT_EQ(e.svalid, 0u);
    EXPECT_EQ(e.invert, 1u);

    pt_robot_status r;
    std::memset(&r, 0, sizeof r);
    // 0xFD is 11111 1 0 1: resvd4 fills the upper five bits, then come except, resvd and full.
    r.byte2 = 0xFD;
    r.byte7 = 0x80;
    EXPECT_EQ(r.resvd4, 0x1Fu);
    EXPECT_EQ(r.except, 1u);
    EXPECT_EQ(r.resvd, 0u);
    EXPECT_EQ(r.full, 1u);
    EXPECT_EQ(r.svalid, 1u);
    EXPECT_EQ(r.resvd5, 0u);
}

TEST(SlotFlagsTest, TheByteSeenAsFlags)
{
    zuldSlot s;
    std::memset(&s, 0, sizeof s);
    // 0x2A is 00 101010; the low six bits alternate, so two swapped neighbours would be noticed.
    s.ei.a.uc = 0x2A;
    EXPECT_EQ(s.ei.b.inenab, 1u);
    EXPECT_EQ(s.ei.b.exenab, 0u);
    EXPECT_EQ(s.ei.b.access, 1u);
    EXPECT_EQ(s.ei.b.except, 0u);
    EXPECT_EQ(s.ei.b.impexp, 1u);
    EXPECT_EQ(s.ei.b.full, 0u);
}

TEST(PrivatePageTest, FullFlag)
{
    lm_private_pt_tced p;
    std::memset(&p, 0, sizeof p);
    p.byte4 = 0x03;
    EXPECT_EQ(p.full, 1u);
    EXPECT_EQ(p.resvd1, 1u);
}

} // namespace
