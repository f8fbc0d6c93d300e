// Walks the data clauses of one response text in order, as the record lists
// do. A clause's end is the bracket that matches its opening bracket. A
// clause of quoted values alone ends at the bracket after its last value, so
// the record step that reads the values finds the end on the way (ClauseEnd);
// for the other clauses the walker finds the matches in one pass over the
// text instead of one search per clause, so that nested or unclosed clauses
// cannot make a long listing cost the square of its length.
#pragma once

#include <cstddef>
#include <vector>

#include "ResponseText.h"

class ClauseWalker;

// The end of one clause as a record step needs it: either given outright, or
// left to the reader of the clause's values, who tells where the values
// stopped.
class ClauseEnd {
public:
    // A given end (nullptr: the clause is not closed).
    ClauseEnd(const char* end) : walker(nullptr), bracket(nullptr), end(end) {}
    ClauseEnd(ClauseWalker& walker, const char* bracket) : walker(&walker), bracket(bracket), end(nullptr) {}

    bool isGiven() const { return walker == nullptr; }
    const char* given() const { return end; }

    // stop: the first character after the clause's leading quoted values and
    // the blanks after them. A closing bracket there is the clause's own;
    // anything else needs the full bracket and quote rules.
    const char* after(const char* stop) const;

private:
    ClauseWalker* walker;
    const char* bracket;
    const char* end;
};

class ClauseWalker {
public:
    // word: "text" or "attrlist".
    explicit ClauseWalker(const char* word) : word(word) {}

    // The same answer as findText or findAttrList from p; successive calls
    // must search from ascending positions of the same text.
    const char* next(const char* p, const char** end);
    // The same search, leaving the end to the reader of the clause.
    const char* next(const char* p, ClauseEnd* end);

    // The end of the clause whose opening bracket is at bracket; asked for
    // ascending brackets of the same text.
    const char* endOf(const char* bracket);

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

    static bool lookUp(Scan& scan, const char* bracket, const char** end);

    // Passes kept for later clauses; more would only be needed by texts that
    // keep switching between quoting states.
    static constexpr std::size_t MAX_SCANS = 4;

    const char* word;
    std::vector<Scan> scans;
};
