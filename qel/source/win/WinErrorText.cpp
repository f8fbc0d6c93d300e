/*
 * Turns a Windows error code into trimmed message text, or into "error" and the number when the
 * system has none.
 */
#include "WinErrorText.h"

#include <cstdio>

#include <windows.h>

namespace WinErrorText {

std::string format(int code)
{
    char text[1024] = "";
    // No arguments are passed, so IGNORE_INSERTS keeps placeholders such as %1 as plain text.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                             nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                             sizeof text, nullptr);
    if (n == 0) {
        std::snprintf(text, sizeof text, "error %d", code);
        return text;
    }
    std::string s(text, n);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) {
        s.pop_back();
    }
    return s;
}

} // namespace WinErrorText
