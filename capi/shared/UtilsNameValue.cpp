/*
 * Cuts one line into name and value by writing NULs into it, so both results live only as long as
 * the caller's line.
 */
#include "Utils.h"

#include <cstring>

int Utils::getNameValue(char* line, char** name, char** value)
{
    *name = nullptr;
    *value = nullptr;

    char* start = skipBlanks(line);
    if (*start == '#') {
        return 0;
    }

    char* p = start;
    while (*p != '\0' && !isBlank(*p) && *p != '=') {
        ++p;
    }
    if (p == start || *p == '\0') {
        return 0;
    }
    if (*p != '=') {
        *p = '\0';
        // Text between the first word and "=" is skipped: "a b = c" gives "a" and "c".
        p = std::strchr(p + 1, '=');
        if (p == nullptr) {
            return 0;
        }
    }
    *p = '\0';

    char* valueStart = skipBlanks(p + 1);
    bool quoted = false;
    for (char* v = valueStart; *v != '\0'; ++v) {
        if (*v == '"') {
            if (quoted) {
                *v = '\0';
                break;
            }
            // From the opening quote on, blanks belong to the value, up to the closing quote or
            // the end of the line.
            quoted = true;
            valueStart = v + 1;
        } else if (!quoted && isBlank(*v)) {
            *v = '\0';
            break;
        }
    }

    *name = start;
    *value = valueStart;
    return 1;
}
