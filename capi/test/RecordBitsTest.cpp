#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "RecordBitsFromC.h"

namespace {

unsigned lowestBit(unsigned char mask)
{
    unsigned shift = 0;
    while ((mask & (1u << shift)) == 0)
        ++shift;
    return shift;
}

std::vector<RecordBit> allBits()
{
    std::size_t count = 0;
    const RecordBit* bits = recordBitsFromC(&count);
    return std::vector<RecordBit>(bits, bits + count);
}

class RecordBitTest : public ::testing::TestWithParam<RecordBit> {};

// Set by name from C, the field fills exactly its bits of its byte.
TEST_P(RecordBitTest, SettingTheFieldFillsItsBitsOnly)
{
    const RecordBit& b = GetParam();
    const unsigned max = static_cast<unsigned>(b.mask) >> lowestBit(b.mask);
    std::vector<unsigned char> record(b.recordSize, 0);
    b.set(record.data(), max);
    for (std::size_t i = 0; i < record.size(); ++i)
        ASSERT_EQ(record[i], i == b.offset ? b.mask : 0) << b.name << " byte " << i;
    b.set(record.data(), 1);
    EXPECT_EQ(record[b.offset], 1u << lowestBit(b.mask)) << b.name;
}

// Read by name from C, the field sees only its bits of its byte.
TEST_P(RecordBitTest, ReadingTheFieldSeesItsBitsOnly)
{
    const RecordBit& b = GetParam();
    const unsigned max = static_cast<unsigned>(b.mask) >> lowestBit(b.mask);
    std::vector<unsigned char> record(b.recordSize, 0xFF);
    EXPECT_EQ(b.get(record.data()), max) << b.name;
    record[b.offset] = static_cast<unsigned char>(~b.mask);
    EXPECT_EQ(b.get(record.data()), 0u) << b.name;
    record.assign(b.recordSize, 0);
    record[b.offset] = static_cast<unsigned char>(1u << lowestBit(b.mask));
    EXPECT_EQ(b.get(record.data()), 1u) << b.name;
}

std::string rowName(const ::testing::TestParamInfo<RecordBit>& info)
{
    std::string name = info.param.name;
    for (char& c : name) {
        if (c == '.')
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Records, RecordBitTest, ::testing::ValuesIn(allBits()), rowName);

TEST(RecordBitTableTest, EveryNamedFieldIsListed)
{
    // 3 sense heads of 12, 25 of the 7252 drive, 8 of the 7244 library, 12 of
    // the element status, 7 of the virtual element, 2 of the capacity page
    // and the 6 element flags of a slot.
    EXPECT_EQ(allBits().size(), 3u * 12u + 25u + 8u + 12u + 7u + 2u + 6u);
}

} // namespace
