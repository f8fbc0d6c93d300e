#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "RecordSteps.h"
#include "ResponseTestText.h"
#include "ResponseText.h"

using responsetest::base64;

namespace {

std::vector<unsigned char> counting(std::size_t n, unsigned char first = 1)
{
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(first + i);
    return v;
}

struct LibraryValues {
    std::string senseTime = "2020-01-05-07.08.09.3";
    std::string inquiry;
    std::string elements;
    std::string sense;
    std::string capacity;
    std::string failure;
};

class LibraryStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    zuldLibrary parse(const LibraryValues& l)
    {
        const std::string text =
            responsetest::clause({"LIB1", "LM1", "true", "false", "no", "1", "u1", "u2", "u3", "u4", "u5", l.senseTime,
                                  l.inquiry, l.elements, l.sense, l.capacity, l.failure});
        const char* end = nullptr;
        const char* start = responsetext::findText(text.c_str(), &end);
        zuldLibrary lib;
        EXPECT_TRUE(recordsteps::parseLibraryData(start, end, &lib));
        return lib;
    }
};

TEST_F(LibraryStepTest, PlainFields)
{
    const zuldLibrary lib = parse(LibraryValues{});
    EXPECT_STREQ(lib.name, "LIB1");
    EXPECT_STREQ(lib.lmname, "LM1");
    EXPECT_EQ(lib.online, 1);
    EXPECT_EQ(lib.enabled, 1);
    EXPECT_EQ(lib.broken, 0);
    EXPECT_EQ(lib.needsAttention, 1);
    EXPECT_STREQ(lib.UserAttribute5, "u5");
    EXPECT_EQ(lib.senseTime.tv_sec, 1578208089);
    EXPECT_EQ(lib.senseTime.tv_usec, 300000);
}

TEST_F(LibraryStepTest, LibraryManagerLibraryGetsSenseLessItsFirstByteInLibraryData)
{
    LibraryValues v;
    v.inquiry = "6261 library manager";
    v.elements = base64(counting(236));
    v.sense = base64(counting(55));
    const zuldLibrary lib = parse(v);
    const unsigned char* ld = reinterpret_cast<const unsigned char*>(&lib.ld);
    for (int i = 0; i < 54; ++i)
        EXPECT_EQ(ld[i], i + 2) << i;
    EXPECT_EQ(ld[54], 55);
    EXPECT_EQ(lib.ld.libdata.op_state[0], 2);
    EXPECT_EQ(lib.ld.libdata.avail_7252_cleaner_cycles[1], 55);
    EXPECT_STREQ(lib.sd.sdmarker, "INVALID");
    EXPECT_STREQ(lib.ei.eimarker, "INVALID");
    EXPECT_STREQ(lib.capStat.sdmarker, "INVALID");
}

TEST_F(LibraryStepTest, LibraryManagerCapacityValueAlsoGoesToLibraryData)
{
    LibraryValues v;
    v.inquiry = "6261";
    v.sense = base64(counting(55));
    v.capacity = base64(counting(55, 101));
    const zuldLibrary lib = parse(v);
    EXPECT_EQ(lib.ld.libdata.op_state[0], 102);
    EXPECT_STREQ(lib.capStat.sdmarker, "INVALID");
}

TEST_F(LibraryStepTest, ScsiLibraryGetsSenseElementAndCapacityBlocks)
{
    std::vector<unsigned char> capacity(88, 0);
    capacity[0] = 0x10;
    capacity[40] = 7;
    std::vector<unsigned char> elements(236, 0);
    elements[2] = 3;
    elements[16 + 2] = 0x09;
    for (const char* inquiry : {"IBM 3584", ""}) {
        LibraryValues v;
        v.inquiry = inquiry;
        v.elements = base64(elements);
        v.sense = base64(counting(80));
        v.capacity = base64(capacity);
        const zuldLibrary lib = parse(v);
        EXPECT_STREQ(lib.ld.ldmarker, "INVALID") << inquiry;
        EXPECT_EQ(lib.sd.sensedata7244.hec, 19) << inquiry;
        EXPECT_EQ(lib.sd.sensedata.byte0, 1) << inquiry;
        EXPECT_EQ(lib.ei.eleminfo.robots, 3) << inquiry;
        EXPECT_EQ(lib.ei.eleminfo.robotStatus[0].full, 1u) << inquiry;
        EXPECT_EQ(lib.capStat.vcs.total_space, 0x10u) << inquiry;
        EXPECT_EQ(lib.capStat.vcs.number_of_volumes, 7u) << inquiry;
    }
}

TEST_F(LibraryStepTest, EmptyValuesMarkTheirBlocks)
{
    LibraryValues v;
    v.senseTime = "";
    v.inquiry = "IBM";
    v.sense = base64(counting(80));
    const zuldLibrary lib = parse(v);
    EXPECT_EQ(lib.senseTime.tv_sec, 0);
    EXPECT_STREQ(lib.sd.sdmarker, "INVALID");
    EXPECT_STREQ(lib.ei.eimarker, "INVALID");
    EXPECT_STREQ(lib.capStat.sdmarker, "INVALID");

    LibraryValues lm;
    lm.inquiry = "6261";
    const zuldLibrary empty = parse(lm);
    EXPECT_STREQ(empty.ld.ldmarker, "INVALID");
    EXPECT_STREQ(empty.sd.sdmarker, "INVALID");
}

TEST_F(LibraryStepTest, LastFailureInItsByteLayout)
{
    std::vector<unsigned char> failure(344, 0);
    failure[0] = ZULD_FI_DRIVE;
    std::memcpy(&failure[4], "S1", 2);
    failure[200] = 5;
    failure[204] = 3;
    failure[216] = 0x70;
    LibraryValues v;
    v.inquiry = "IBM";
    v.failure = base64(failure);
    const zuldLibrary lib = parse(v);
    EXPECT_EQ(lib.lastFailure.fi, ZULD_FI_DRIVE);
    EXPECT_STREQ(lib.lastFailure.slot, "S1");
    EXPECT_EQ(lib.lastFailure.u.d.error, 5);
    EXPECT_EQ(lib.lastFailure.u.d.sensekey, 3);
    EXPECT_EQ(lib.lastFailure.u.d.s.sd.err_code, 0x70u);

    v.failure = "";
    const zuldLibrary none = parse(v);
    EXPECT_EQ(none.lastFailure.fi, ZULD_FI_UNKNOWN);
    EXPECT_STREQ(none.lastFailure.slot, "");
}

} // namespace
