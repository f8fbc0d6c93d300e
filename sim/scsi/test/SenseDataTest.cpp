/*
 * Checks which sense data counts as a read that merely met a filemark or a block of another
 * length, by passing built sense bytes to one predicate.
 */
#include "SenseData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StopCase {
    std::string name;
    std::vector<unsigned char> sense;
    bool withoutError;
};

class ReadStop : public testing::TestWithParam<StopCase> {};

TEST_P(ReadStop, IsAFilemarkOrLengthMismatchOnlyWithoutASenseKey)
{
    EXPECT_EQ(isFilemarkOrLengthMismatch(GetParam().sense), GetParam().withoutError);
}

// The three flags are filemark, end of medium and length mismatch, in that order. A real sense key
// outweighs a filemark, and end of medium alone does not count. Two bytes end before byte 2, which
// holds the flags, so they must give false.
INSTANTIATE_TEST_SUITE_P(
    Sense, ReadStop,
    testing::Values(
        StopCase{"Filemark", fixedSense(SenseKey::NO_SENSE, 0, 1, {true, false, false}), true},
        StopCase{"LengthMismatch", fixedSense(SenseKey::NO_SENSE, 0, 0, {false, false, true}, 12), true},
        StopCase{"FilemarkAndLengthMismatch", fixedSense(SenseKey::NO_SENSE, 0, 1, {true, false, true}), true},
        StopCase{"FilemarkWithMediumError", fixedSense(SenseKey::MEDIUM_ERROR, 0x11, 0, {true, false, false}), false},
        StopCase{"EndOfMediumAlone", fixedSense(SenseKey::NO_SENSE, 0, 2, {false, true, false}), false},
        StopCase{"NoFlags", fixedSense(SenseKey::NO_SENSE, 0, 0), false},
        StopCase{"TooShortForTheFlags", {0xF0, 0}, false}, StopCase{"None", {}, false}),
    [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

} // namespace
