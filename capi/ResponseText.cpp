/*
 * Finds bracketed clauses in a response text and picks out their quoted values as pointers into
 * the caller's text. findClause locates a clause by its word, findEndOfText drives a ClauseScanner
 * to the matching bracket, and getData takes one value at a time, so a caller goes on from just
 * after the closing quote. Apart from these, getErrorInfo ignores quotes and clauses and gathers
 * "0x" bytes into a caller's array.
 */
#include "ResponseText.h"

#include "Utils.h"

#include <cctype>
#include <cstring>

namespace responsetext {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool isWordChar(char c)
{
    // The cast is needed because isalnum is undefined for a negative char. An underscore is no
    // word character, so "my_text[" still counts as a "text" clause.
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool isWordAt(const char* p, const char* word)
{
    const std::size_t len = std::strlen(word);
    return std::strncmp(p, word, len) == 0 && !isWordChar(p[len]);
}

ClauseScanner::Event ClauseScanner::step(const char*& p)
{
    const char c = *p;
    // A lone backslash before the terminator also counts as the end; stepping over two characters
    // would pass the terminator.
    if (c == '\0' || (c == '\\' && p[1] == '\0'))
        return END;
    if (c == '\\') {
        p += 2;
        return CHARACTER;
    }
    ++p;
    // A quote of the other kind inside a stretch is plain text: the apostrophe in "it's" changes
    // nothing.
    if (c == '"') {
        if (!inSingle)
            inDouble = !inDouble;
    } else if (c == '\'') {
        if (!inDouble)
            inSingle = !inSingle;
    } else if (!inDouble && !inSingle) {
        if (c == '[')
            return OPEN_BRACKET;
        if (c == ']')
            return CLOSE_BRACKET;
    }
    return CHARACTER;
}

const char* findEndOfText(const char* p)
{
    // p already stands inside the clause's opening bracket, hence level 1. For "a" text["b"]] the
    // level goes 1, 2, 1, 0, and p ends just after the last bracket.
    int level = 1;
    ClauseScanner scanner;
    for (;;) {
        switch (scanner.step(p)) {
        case ClauseScanner::END:
            return nullptr;
        case ClauseScanner::OPEN_BRACKET:
            ++level;
            break;
        case ClauseScanner::CLOSE_BRACKET:
            if (--level == 0)
                return p;
            break;
        case ClauseScanner::CHARACTER:
            break;
        }
    }
}

// The clause word must stand alone: "context[" is no "text" clause. The
// character before is only looked at inside the searched range, because the
// search may start at the very first character of the text.
const char* findClause(const char* p, const char* word, const char** bracket)
{
    if (p == nullptr)
        return nullptr;
    const std::size_t wordLen = std::strlen(word);
    for (const char* at = std::strstr(p, word); at != nullptr; at = std::strstr(at + 1, word)) {
        if (at > p && isWordChar(at[-1]))
            continue;
        if (isWordChar(at[wordLen]))
            continue;
        const char* open = Utils::skipBlanks(at + wordLen);
        if (*open != '[')
            continue;
        const char* q = Utils::skipBlanks(open + 1);
        // A clause whose first item is not quoted, such as an empty text[], ends the search
        // instead of being skipped.
        if (*q != '"' && *q != '\'')
            return nullptr;
        *bracket = open;
        return q;
    }
    return nullptr;
}

namespace {

const char* findClauseWithEnd(const char* p, const char* word, const char** end)
{
    const char* bracket = nullptr;
    const char* q = findClause(p, word, &bracket);
    if (end != nullptr)
        *end = q == nullptr ? nullptr : findEndOfText(q);
    return q;
}

} // namespace

const char* findText(const char* p, const char** end)
{
    return findClauseWithEnd(p, "text", end);
}

const char* findAttrList(const char* p, const char** end)
{
    return findClauseWithEnd(p, "attrlist", end);
}

const char* getData(const char* p, const char** close)
{
    p = Utils::skipBlanks(p);
    const char quote = *p;
    if (quote != '"' && quote != '\'')
        return nullptr;
    for (const char* q = p + 1; *q != '\0'; ++q) {
        // An escaped quote does not close the value, and the backslash stays in the result. An
        // empty value gives *close equal to the returned pointer.
        if (*q == '\\') {
            if (q[1] == '\0')
                return nullptr;
            ++q;
        } else if (*q == quote) {
            *close = q;
            return p + 1;
        }
    }
    return nullptr;
}

std::size_t getErrorInfo(const char* p, unsigned char* out, std::size_t max)
{
    std::size_t stored = 0;
    if (p == nullptr || out == nullptr)
        return 0;
    p = std::strstr(p, "0x");
    if (p == nullptr)
        return 0;
    // From "0x70 0x00 0x05" with a max of 2, the bytes 112 and 0 are stored and 2 is returned.
    while (*p != '\0' && stored < max) {
        if (p[0] != '0' || p[1] != 'x') {
            ++p;
            continue;
        }
        // Only the low byte is wanted, so the digits are folded modulo 256 and
        // an overlong number cannot overflow.
        unsigned value = 0;
        for (const char* d = p + 2; hexDigit(*d) >= 0; ++d) {
            value = ((value << 4) | static_cast<unsigned>(hexDigit(*d))) & 0xffu;
        }
        out[stored++] = static_cast<unsigned char>(value);
        // A byte is written as four characters; a shorter number at the very
        // end must not carry the scan past the terminator.
        for (int i = 0; i < 4 && *p != '\0'; ++i)
            ++p;
    }
    return stored;
}

} // namespace responsetext
