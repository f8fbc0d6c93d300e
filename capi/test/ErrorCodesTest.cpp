#include "ErrorCodes.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    int status;
};

class TranslateErrorCode : public ::testing::TestWithParam<Case> {};

TEST_P(TranslateErrorCode, GivesTheStatusOfTheFirstTableRowFound)
{
    EXPECT_EQ(translateErrorCode(GetParam().text), GetParam().status) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(MessageIds, TranslateErrorCode,
                         ::testing::Values(Case{"response task[\"t\"] error loctext[\"VRZ1401E no such volume\"];", 10},
                                           Case{"VRZ1402E", 14},
                                           // Both ids present: the table order decides, not the text order.
                                           Case{"VRZ1016E then VRZ1402E", 14}, Case{"VRZ1016E", 25},
                                           Case{"VRZ3004E drive error", 50}, Case{"VRZ3999W", 50},
                                           // No other row matches, so the last row is reached.
                                           Case{"VRZ1806E", 64}, Case{"VRZ1045E", 40}, Case{"VRZ2915E", 40},
                                           Case{"VRZ1108E", 19}, Case{"VRZ2613E", 48}, Case{"xxVRZ1849Eyy", 83},
                                           Case{"an error without an id", 8}, Case{"VRZ1401", 8}, Case{"", 8}));

TEST(TranslateErrorCodeNull, NullTextHasNoKnownId)
{
    EXPECT_EQ(translateErrorCode(nullptr), 8);
}

} // namespace
