/*
 * Scans and edits NUL-terminated text in place without allocating, so returned pointers lie inside
 * the caller's string.
 */
#include "Utils.h"

#include <cstring>

const char* Utils::skipBlanks(const char* line)
{
    while (*line != '\0' && isBlank(*line)) {
        ++line;
    }
    return line;
}

char* Utils::skipBlanks(char* line)
{
    return const_cast<char*>(skipBlanks(static_cast<const char*>(line)));
}

char* Utils::skipToken(char* line)
{
    while (*line != '\0' && !isBlank(*line)) {
        ++line;
    }
    return line;
}

char* Utils::strdel(char* haystack, const char* needle)
{
    size_t needleLen = std::strlen(needle);
    if (needleLen == 0) {
        return haystack;
    }
    char* from = haystack;
    while (char* hit = std::strstr(from, needle)) {
        char* rest = hit + needleLen;
        // The + 1 moves the terminating NUL along.
        std::memmove(hit, rest, std::strlen(rest) + 1);
        // Nothing before hit matched, so an occurrence the removal forms
        // starts at most needleLen - 1 bytes before it.
        size_t back = static_cast<size_t>(hit - haystack);
        // Removing "ab" from "aabb" joins a new "ab"; with back = 1 the search restarts at offset
        // 0 and finds it.
        from = hit - (back < needleLen - 1 ? back : needleLen - 1);
    }
    return haystack;
}

bool Utils::isQuotable(const char* text)
{
    return text != nullptr && std::strpbrk(text, "\"\\;") == nullptr;
}
