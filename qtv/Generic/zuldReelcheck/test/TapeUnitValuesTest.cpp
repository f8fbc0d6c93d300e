/*
 * Checks how the registry values of one unit become its output line, without touching a registry.
 * Each case stores name and text pairs in order into a fresh TapeUnitValues through storeString
 * and then compares outputLine with the expected line. Values stored later can override earlier
 * ones, so the order within a case matters.
 */
#include "TapeUnitValues.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct ValuesCase {
    const char* name;
    // A list and not a map, since one case stores "Type" twice and relies on the second value
    // winning.
    std::vector<std::pair<std::string, std::string>> values;
    // No value means the unit gives no line at all.
    std::optional<std::string> line;
};

class TapeUnitValuesTest : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(TapeUnitValuesTest, GivesTheLineOfTheUnit)
{
    TapeUnitValues unit;
    for (const auto& [name, text] : GetParam().values) {
        unit.storeString(name, text);
    }
    EXPECT_EQ(unit.outputLine(), GetParam().line);
}

// A missing identifier still leaves its two leading blanks, so the last case has four blanks
// before the serial number; a missing serial number leaves none. That case also shows the limits:
// 511 characters of the device name stay whole, while 64 of the serial number are cut to 63.
INSTANTIATE_TEST_SUITE_P(
    Values, TapeUnitValuesTest,
    ::testing::Values(
        ValuesCase{"NoValues", {}, std::nullopt},
        ValuesCase{"TypeDecidesByItsLastValue",
                   {{"Type", "TapePeripheral"}, {"Type", "Other"}, {"DeviceName", "T"}},
                   std::nullopt},
        ValuesCase{"DeviceTypeCountsLikeType",
                   {{"Type", "Other"}, {"DeviceType", "TAPEPERIPHERAL"}, {"DeviceName", "T"}},
                   "Tape:  T  \n"},
        ValuesCase{"TypeTextMustMatchWhole", {{"Type", "TapePeripheral2"}, {"DeviceName", "T"}}, std::nullopt},
        ValuesCase{"OtherNamesIgnored",
                   {{"Type", "TapePeripheral"},
                    {"DeviceNames", "X"},
                    {"DeviceName", "T"},
                    {"Identifier", "I"},
                    {"Serial", "S"}},
                   "Tape:  T  I\n"},
        ValuesCase{
            "LimitsKeepExactlyTheirLength",
            {{"Type", "TapePeripheral"}, {"DeviceName", std::string(511, 'd')}, {"SerialNumber", std::string(64, 's')}},
            "Tape:  " + std::string(511, 'd') + "    " + std::string(63, 's') + "\n"}),
    [](const ::testing::TestParamInfo<ValuesCase>& info) { return info.param.name; });

} // namespace
