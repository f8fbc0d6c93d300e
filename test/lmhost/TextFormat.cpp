/*
 * Formats in two passes, the first only measuring, so text of whatever length fits; an empty
 * result or a formatting error gives an empty string.
 */
#include "TextFormat.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The measuring pass uses up args.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    if (size > 0) {
        std::vector<char> text(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, again);
        out.assign(text.data(), static_cast<std::size_t>(size));
    }
    va_end(again);
    return out;
}
