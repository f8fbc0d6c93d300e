// Numbers of the saved state are 64 bits wide on every platform.
#include "StateText.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(StateTextNumber, ReadsSixtyFourBitValues)
{
    EXPECT_EQ(StateText::number("12345678901234", "log"), 12345678901234ull);
    EXPECT_EQ(StateText::number("0xFFFFFFFFFFFFFFFF", "log"), 0xFFFFFFFFFFFFFFFFull);
    // A leading 0 means octal, so 010 is 1 * 8 + 0 = 8.
    EXPECT_EQ(StateText::number("010", "log"), 8ull);
}

TEST(StateTextNumber, RefusesWhatIsNoNumberOrTooWide)
{
    // This is 2^64, one more than the largest value that fits.
    EXPECT_THROW(StateText::number("18446744073709551616", "log"), std::runtime_error);
    // strtoull alone would accept a minus sign and wrap the value round, so the refusal has to be
    // explicit.
    EXPECT_THROW(StateText::number("-1", "log"), std::runtime_error);
    EXPECT_THROW(StateText::number("12x", "log"), std::runtime_error);
    EXPECT_THROW(StateText::number("", "log"), std::runtime_error);
}

} // namespace
