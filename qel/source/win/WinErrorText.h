// System message texts of Windows error codes, WinSock's included.
#pragma once

#include "Platform.h"

#include <string>

namespace WinErrorText {

// The message in the user's default language, on one line.
std::string format(int code);

} // namespace WinErrorText

class WinSystemErrorText : public SystemErrorText {
public:
    std::string text(int code) override { return WinErrorText::format(code); }
};
