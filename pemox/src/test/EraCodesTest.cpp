// The library's completion codes as clients' codes, the ERA of each failed
// completion, and the ERA texts.
#include "EraCodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks two lookup tables through parameterised tests: library codes to completion codes, and
// completion codes to ERA codes with their texts. Each row of a Values list becomes a test of its
// own, and the texts are also compared word for word at the end.
struct MappingCase {
    std::uint8_t library;
    std::uint32_t completion;
};

class CompletionMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(CompletionMappingTest, LibraryCodeMapsToItsCompletionCode)
{
    EXPECT_EQ(MapLibraryCompletion(GetParam().library), GetParam().completion);
}

// 0xFFFFFFFF is the answer for a code without a mapping, and such gaps also lie between mapped
// codes, as 0x46 does. Test names use the decimal value, so 0x45 runs as Library69; a repeated
// code would repeat a name, which GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(Codes, CompletionMappingTest,
                         ::testing::Values(MappingCase{0x00, 0}, MappingCase{0x03, 3}, MappingCase{0x04, 18},
                                           MappingCase{0x20, 4}, MappingCase{0x22, 6}, MappingCase{0x40, 7},
                                           MappingCase{0x45, 12}, MappingCase{0x46, 0xFFFFFFFFu}, MappingCase{0x47, 13},
                                           MappingCase{0x4B, 17}, MappingCase{0x4C, 47}, MappingCase{0x05, 0xFFFFFFFFu},
                                           MappingCase{0xFF, 0xFFFFFFFFu}),
                         [](const auto& info) { return "Library" + std::to_string(info.param.library); });

struct EraCase {
    std::uint32_t completion;
    std::uint8_t era;
    // An ERA may exist without a text: completion 12 gives 0x67, for which EraText returns null.
    bool hasText;
};

class CompletionEraTest : public ::testing::TestWithParam<EraCase> {};

TEST_P(CompletionEraTest, FailedCompletionReportsItsEra)
{
    EXPECT_EQ(CompletionEra(GetParam().completion), GetParam().era);
    EXPECT_EQ(EraText(GetParam().era) != nullptr, GetParam().hasText);
}

// Completions 0 and 18 have no ERA and give 0, which has no text either.
INSTANTIATE_TEST_SUITE_P(Eras, CompletionEraTest,
                         ::testing::Values(EraCase{7, 0x71, true}, EraCase{11, 0x6B, true}, EraCase{12, 0x67, false},
                                           EraCase{14, 0x66, false}, EraCase{17, 0x88, true}, EraCase{47, 0x6D, true},
                                           EraCase{0, 0, false}, EraCase{18, 0, false}),
                         [](const auto& info) { return "Completion" + std::to_string(info.param.completion); });

TEST(EraTextTest, TextsAreTheLibrarysWording)
{
    EXPECT_STREQ(EraText(0x6B), "Library VOLSER Misplaced");
    EXPECT_STREQ(EraText(0x79), "Library Unreadable or Invalid VOLSER Left In Input Station");
    EXPECT_EQ(EraText(0x90), nullptr);
}

} // namespace
