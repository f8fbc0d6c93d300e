/*
 * Finds where clauses end by running resumable passes over the text and remembering the brackets
 * they meet. A query first asks the kept passes and starts a new one only when none of them met
 * the bracket.
 */
#include "ClauseWalker.h"

#include "ResponseText.h"

void ClauseWalker::Scan::step()
{
    const char* at = pos;
    switch (scanner.step(pos)) {
    case responsetext::ClauseScanner::END:
        finished = true;
        break;
    case responsetext::ClauseScanner::OPEN_BRACKET:
        // The index is taken before the push, so it is that of the new bracket. In "[a[b]]" the
        // first "]" closes the inner bracket with end at offset 5, the second the outer one at 6.
        open.push_back(brackets.size());
        brackets.push_back(Bracket{at, nullptr});
        break;
    case responsetext::ClauseScanner::CLOSE_BRACKET:
        if (!open.empty()) {
            brackets[open.back()].end = pos;
            open.pop_back();
        }
        break;
    case responsetext::ClauseScanner::CHARACTER:
        break;
    }
}

bool ClauseWalker::lookUp(Scan& scan, const char* bracket, const char** end)
{
    while (!scan.finished && scan.pos <= bracket)
        scan.step();
    while (scan.cursor < scan.brackets.size() && scan.brackets[scan.cursor].at < bracket)
        ++scan.cursor;
    if (scan.cursor == scan.brackets.size() || scan.brackets[scan.cursor].at != bracket)
        return false;
    // An index, not a reference: step() may grow the vector and move its elements. If the text
    // runs out first, end stays null.
    const std::size_t i = scan.cursor;
    while (!scan.finished && scan.brackets[i].end == nullptr)
        scan.step();
    *end = scan.brackets[i].end;
    return true;
}

const char* ClauseWalker::endOf(const char* bracket)
{
    const char* end = nullptr;
    for (Scan& scan : scans) {
        if (lookUp(scan, bracket, &end))
            return end;
    }
    // The oldest pass makes room.
    if (scans.size() == MAX_SCANS)
        scans.erase(scans.begin());
    scans.emplace_back(bracket);
    lookUp(scans.back(), bracket, &end);
    return end;
}

const char* ClauseEnd::after(const char* stop) const
{
    if (walker == nullptr)
        return end;
    if (*stop == ']')
        return stop + 1;
    return walker->endOf(bracket);
}

const char* ClauseWalker::next(const char* p, ClauseEnd* end)
{
    const char* bracket = nullptr;
    const char* quote = responsetext::findClause(p, word, &bracket);
    *end = quote == nullptr ? ClauseEnd(nullptr) : ClauseEnd(*this, bracket);
    return quote;
}

const char* ClauseWalker::next(const char* p, const char** end)
{
    const char* bracket = nullptr;
    const char* quote = responsetext::findClause(p, word, &bracket);
    *end = quote == nullptr ? nullptr : endOf(bracket);
    return quote;
}
