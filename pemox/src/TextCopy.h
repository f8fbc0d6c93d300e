// Copies into the daemon's fixed-size text fields.
#pragma once

#include <cstddef>
#include <cstring>

// At most size - 1 characters of source, always NUL-terminated: a longer
// text is cut where the field ends.
inline void CopyCut(char* destination, std::size_t size, const char* source)
{
    const std::size_t length = strnlen(source, size - 1);
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}
