// Library categories as the media-manager server keeps them: a category is
// the cartridge group named "0x%hx" after it (category 0x0100 is the group
// 0x100), and moving a volume into a category moves it into that group,
// which is created, and linked to the emulator's application, when it does
// not exist yet.
#pragma once

#include <cstdint>
#include <string>

class ZULDInterface;

class CategoryMove {
public:
    static constexpr std::uint16_t EJECT_CATEGORY = 0xFF10;
    static constexpr std::uint16_t ERROR_CATEGORY = 0xFFFF;
    static constexpr std::uint16_t LAST_ORDINARY_CATEGORY = 0xFF00;

    // Lower-case hexadecimal without leading zeros.
    static std::string groupName(std::uint16_t category);
    // Categories above 0xFF00 are the library's own, except the eject and
    // the error category, which hosts may move volumes into.
    static bool isAllowedTarget(std::uint16_t category);
    // A group name read as a number: a leading 0x hexadecimal, a leading 0
    // octal, otherwise decimal; text that is no number gives 0.
    static unsigned long groupNumber(const char* group);
    // The category of a group, cut to 16 bits.
    static std::uint16_t categoryOf(const char* group);

    // Moves the volume into the category's group on the administrator
    // handle, creating the group first when the lookup finds none; every
    // failure is traced. The move's API status.
    static int moveVolume(ZULDInterface& zuld, const char* volume, std::uint16_t category);
};
