/*
 * Feeds server texts to translateErrorCode and compares the status it returns. One parameterized
 * test runs over a table of cases, and a separate test covers the null pointer.
 */
#include "ErrorCodes.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name; // of the test case
    const char* text;
    int status;
};

class TranslateErrorCode : public ::testing::TestWithParam<Case> {};

TEST_P(TranslateErrorCode, GivesTheStatusOfTheFirstTableRowFound)
{
    EXPECT_EQ(translateErrorCode(GetParam().text), GetParam().status) << GetParam().text;
}

// A text without a known id gives 8, and so does "VRZ1401" without its final letter, although
// "VRZ1401E" gives 10. An id is also found in the middle of a word, as the text with "xx" and "yy"
// around it shows.
INSTANTIATE_TEST_SUITE_P(
    MessageIds, TranslateErrorCode,
    ::testing::Values(Case{"NoSuchVolumeInResponse", "response task[\"t\"] error loctext[\"VRZ1401E no such volume\"];",
                           10},
                      Case{"Id1402", "VRZ1402E", 14},
                      // Both ids present: the table order decides, not the text order.
                      Case{"TableOrderDecides", "VRZ1016E then VRZ1402E", 14}, Case{"Id1016", "VRZ1016E", 25},
                      Case{"DriveError", "VRZ3004E drive error", 50}, Case{"Warning3999", "VRZ3999W", 50},
                      // No other row matches, so the last row is reached.
                      Case{"LastRow1806", "VRZ1806E", 64}, Case{"Id1045", "VRZ1045E", 40},
                      Case{"Id2915", "VRZ2915E", 40}, Case{"Id1108", "VRZ1108E", 19}, Case{"Id2613", "VRZ2613E", 48},
                      Case{"IdInsideText", "xxVRZ1849Eyy", 83}, Case{"NoId", "an error without an id", 8},
                      Case{"IdWithoutSeverity", "VRZ1401", 8}, Case{"EmptyText", "", 8}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(TranslateErrorCodeNull, NullTextHasNoKnownId)
{
    // Null gets the same status as an empty text.
    EXPECT_EQ(translateErrorCode(nullptr), 8);
}

} // namespace
