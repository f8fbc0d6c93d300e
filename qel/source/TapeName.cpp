/*
 * Accepts a device name only if prefix, word and digits all match; letter case is ignored and
 * either slash will do.
 */
#include "TapeName.h"

#include <cctype>

namespace TapeName {

int tapeNumber(const std::string& device)
{
    auto slash = [](char c) { return c == '\\' || c == '/'; };
    const std::string word = "tape";
    if (device.size() < 9 || !slash(device[0]) || !slash(device[1]) || device[2] != '.' || !slash(device[3])) {
        return -1;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(device[4 + i])) != word[i]) {
            return -1;
        }
    }
    // The digits start after four prefix characters and "tape": \\.\Tape12 gives 12. At most three
    // are taken, so stoi cannot overflow.
    std::string digits = device.substr(8);
    if (digits.empty() || digits.size() > 3) {
        return -1;
    }
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return -1;
        }
    }
    return std::stoi(digits);
}

} // namespace TapeName
