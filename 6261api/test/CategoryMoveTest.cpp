/*
 * Pins how categories and server group names map to each other, which categories a volume may be
 * moved to, and what status a move reports. The first three tests call static functions with
 * tables of values and need no server. The last one runs moveVolume() against a scripted server
 * and also counts the requests sent.
 */
#include "CategoryMove.h"

#include "OrderFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(CategoryMove, GroupNameIsLowerCaseHexWithoutLeadingZeros)
{
    struct Case {
        std::uint16_t category;
        const char* name;
    };
    const Case cases[] = {{0x0100, "0x100"}, {0x0000, "0x0"}, {0xFF10, "0xff10"}, {0x000A, "0xa"}, {0xFFFF, "0xffff"}};
    for (const Case& c : cases) {
        EXPECT_EQ(CategoryMove::groupName(c.category), c.name);
    }
}

TEST(CategoryMove, TargetsAboveFF00AreRefusedButEjectAndError)
{
    struct Case {
        std::uint16_t category;
        bool allowed;
    };
    // 0xFF00 is the last value of the open range. Above it only 0xFF10 and 0xFFFF pass, and their
    // neighbours 0xFF0F, 0xFF11 and 0xFFFE are listed to catch a range check that is off by one.
    const Case cases[] = {{0x0000, true}, {0x0100, true},  {0xFF00, true},  {0xFF01, false}, {0xFF0F, false},
                          {0xFF10, true}, {0xFF11, false}, {0xFFFE, false}, {0xFFFF, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(CategoryMove::isAllowedTarget(c.category), c.allowed) << std::hex << c.category;
    }
}

TEST(CategoryMove, GroupNamesReadWithBaseDetection)
{
    struct Case {
        const char* group;
        unsigned long number;
        std::uint16_t category;
    };
    // A leading 0 means octal, so "0400" is 4 * 64 = 256. Reading stops at the first character
    // that is no digit, which makes "12abc" 12 and "scratch" 0. groupNumber() keeps the full
    // 0x1ff10, while categoryOf() cuts it to 16 bits.
    const Case cases[] = {
        {"0x100", 0x100, 0x0100},     {"256", 256, 0x0100}, {"0400", 0400, 0x0100}, {"scratch", 0, 0}, {"", 0, 0},
        {"0x1ff10", 0x1ff10, 0xFF10}, {"12abc", 12, 12},    {"0X1A", 0x1A, 0x1A},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CategoryMove::groupNumber(c.group), c.number) << c.group;
        EXPECT_EQ(CategoryMove::categoryOf(c.group), c.category) << c.group;
    }
    EXPECT_EQ(CategoryMove::groupNumber(nullptr), 0u);
}

class CategoryMoveOnServer : public OrderFixture {};

// The move's own API status comes back, so that orders can answer by it;
// a failed group lookup still leads to the move.
TEST_F(CategoryMoveOnServer, ReturnsTheStatusOfTheMove)
{
    struct Case {
        const char* name;
        std::string script;
        int status;
        std::size_t requests;
    };
    const std::string group = "on report\\[CartridgeGroup\\.\n  success text[\"0x200\" \"1000\" \"false\"]\nend\n";
    const std::string brokenLookup = "on report\\[CartridgeGroup\\.\n  error loctext[\"no id\"]\nend\n";
    // With the group found, two requests are sent and the status is that of the second, the move.
    // A failed lookup costs two requests more, yet the result is still the move's 1 and not the
    // lookup's error.
    const Case cases[] = {
        {"moved", group, 1, 2},
        {"volume gone", group + "on ^attribute\n  error loctext[\"VRZ1016E no such cartridge\"]\nend\n", 25, 2},
        {"move cancelled", group + "on ^attribute\n  cancelled\nend\n", 7, 2},
        {"group lookup fails", brokenLookup, 1, 4},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(c.script));
        // Made after start(), because the constructor is what connects the handles.
        ZULDInterface zuld;
        EXPECT_EQ(CategoryMove::moveVolume(zuld, "V00001", 0x200), c.status) << c.name;
        EXPECT_EQ(requests().size(), c.requests) << c.name << "\n" << joined(requests());
    }
}

} // namespace
