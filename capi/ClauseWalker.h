// Walks the data clauses of one response text in order, as the record lists
// do. A clause's end is the bracket that matches its opening bracket; the
// walker finds the matches of all clauses in one pass over the text instead
// of one search per clause, so that nested or unclosed clauses cannot make
// a long listing cost the square of its length.
#pragma once

#include <cstddef>
#include <vector>

#include "ResponseText.h"

class ClauseWalker {
public:
    // word: "text" or "attrlist".
    explicit ClauseWalker(const char* word) : word(word) {}

    // The same answer as findText or findAttrList from p; successive calls
    // must search from ascending positions of the same text.
    const char* next(const char* p, const char** end);

private:
    struct Bracket {
        const char* at;
        const char* end; // just after the matching bracket; nullptr while open
    };

    // One pass of the bracket and quote rules of a clause end, started at a
    // clause's opening bracket. Two passes in the same quoting state at the
    // same place agree from there on, so a pass that met a later clause's
    // opening bracket outside quotes also knows where that clause ends.
    struct Scan {
        const char* pos;
        responsetext::ClauseScanner scanner;
        bool finished = false;
        std::vector<Bracket> brackets; // in text order
        std::vector<std::size_t> open; // indexes into brackets, innermost last
        std::size_t cursor = 0;        // first bracket a later query can ask for
        explicit Scan(const char* from) : pos(from) {}
        void step();
    };

    const char* endOf(const char* bracket);
    static bool lookUp(Scan& scan, const char* bracket, const char** end);

    // Passes kept for later clauses; more would only be needed by texts that
    // keep switching between quoting states.
    static constexpr std::size_t MAX_SCANS = 4;

    const char* word;
    std::vector<Scan> scans;
};
