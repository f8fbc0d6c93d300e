// Lexical pieces of the server's response texts: blanks, words, quoted
// values and the bracketed data clauses that hold them.
#pragma once

#include <cstddef>

namespace responsetext {

// The quoting rules that decide where a clause ends: a backslash takes the
// next character as it is; a double or a single quote opens a stretch that
// only the same quote closes; brackets count only outside such stretches.
class ClauseScanner {
public:
    enum Event { CHARACTER, OPEN_BRACKET, CLOSE_BRACKET, END };

    // Reads the character at p, with the one a backslash escapes, and moves
    // p past it; END (p unchanged) at the end of the text.
    Event step(const char*& p);

private:
    bool inDouble = false;
    bool inSingle = false;
};

bool isWordChar(char c);

// p starts with word and the character after it is no letter or digit.
bool isWordAt(const char* p, const char* word);

// From the opening quote of a clause's first value, inside one bracket
// level: the position just after the bracket that closes the clause, or
// nullptr when the text ends first.
const char* findEndOfText(const char* p);

// Searches from p for a clause named word: returns the opening quote of its
// first value and sets *bracket to its opening bracket, or returns nullptr.
const char* findClause(const char* p, const char* word, const char** bracket);

// Searches from p for a "text" (findText) or "attrlist" (findAttrList)
// clause. Returns the opening quote of its first value, or nullptr when
// there is no clause; *end receives the clause end (nullptr when the clause
// is not closed).
const char* findText(const char* p, const char** end);
const char* findAttrList(const char* p, const char** end);

// The quoted value after optional blanks at p: returns the first character
// inside the quotes and sets *close to the closing quote, or returns nullptr
// when no complete value starts there.
const char* getData(const char* p, const char** close);

// Collects the low bytes of the "0x" numbers from the first "0x" at or
// after p on, at most max of them; returns how many were stored.
std::size_t getErrorInfo(const char* p, unsigned char* out, std::size_t max);

} // namespace responsetext
