/*
 * Checks that a walker kept over a whole text finds the same clauses as a fresh search for each
 * clause. Both walks collect start and end pointers into the same string, and expectSameWalk
 * compares them one by one. The inputs are hand-written shapes with nesting, quotes, escapes and
 * missing brackets, followed by random mixtures of the same pieces.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ClauseWalker.h"
#include "ResponseText.h"

namespace {

// Points into the walked text without copying it, so the text must outlive the steps.
struct Step {
    const char* start;
    const char* end;
};

// The clauses as the record lists walk them: each search starts at the
// start of the clause before.
std::vector<Step> walkWithSearches(const char* text, const char* word)
{
    std::vector<Step> steps;
    // Any word other than "attrlist" is searched as a text clause.
    const bool attr = std::string(word) == "attrlist";
    for (const char* from = text;;) {
        Step s{nullptr, nullptr};
        s.start = attr ? responsetext::findAttrList(from, &s.end) : responsetext::findText(from, &s.end);
        if (s.start == nullptr)
            break;
        steps.push_back(s);
        // Going on from the start rather than the end lets clauses nested in this one be found as
        // well.
        from = s.start;
    }
    return steps;
}

std::vector<Step> walkWithWalker(const char* text, const char* word)
{
    std::vector<Step> steps;
    // One walker serves all the calls, while the other walk begins anew each time.
    ClauseWalker walker(word);
    for (const char* from = text;;) {
        Step s{nullptr, nullptr};
        s.start = walker.next(from, &s.end);
        if (s.start == nullptr)
            break;
        steps.push_back(s);
        from = s.start;
    }
    return steps;
}

void expectSameWalk(const std::string& text, const char* word = "text")
{
    const auto expected = walkWithSearches(text.c_str(), word);
    const auto walked = walkWithWalker(text.c_str(), word);
    // The sizes must agree first, because the loop indexes both lists by the walked one.
    ASSERT_EQ(walked.size(), expected.size()) << text;
    for (std::size_t i = 0; i < walked.size(); ++i) {
        EXPECT_EQ(walked[i].start, expected[i].start) << text << " clause " << i;
        EXPECT_EQ(walked[i].end, expected[i].end) << text << " clause " << i;
    }
}

TEST(ClauseWalkerTest, AgreesWithTheClauseSearchOnKnownShapes)
{
    const char* texts[] = {
        "text[\"a\"] text[\"b\" \"c\"] text['d'];",
        "text[\"a\" text[\"b\" text[\"c\"] ] ]",
        "text[\"a\" text[\"b\" text[\"c\"",
        "text[\"a\" \"text[\\\"b\\\"]\" ] text[\"c\"]",
        "text['a\" text[\"b\"]' ] text[\"c\"]",
        "text[\"a\" \\] text[\"b\"] ]",
        "text[\"a\" ] ] ] text[\"b\"]",
        "text[\"a\" [ text[\"b\" ] text[\"c\"]",
        "context[\"a\"] text [ \"b\" ] texts[\"c\"]",
        "text[\"a\\",
        "",
    };
    for (const char* text : texts)
        expectSameWalk(text);
    expectSameWalk("attrlist[\"a\" attrlist['b'] ] text[\"c\"] attrlist[\"d\"", "attrlist");
}

// Texts made of the pieces that matter to clauses, in every mixture a
// fixed seed gives.
TEST(ClauseWalkerTest, AgreesWithTheClauseSearchOnMixedPieces)
{
    const char* pieces[] = {"text[", "text [ ", "\"", "'", "[", "]", "\\", " ", "a", "x\"v\" ", "text"};
    std::mt19937 random(20260105);
    // Both bounds are inclusive, so the 11 pieces need the indexes 0 to 10.
    std::uniform_int_distribution<std::size_t> piece(0, sizeof pieces / sizeof pieces[0] - 1);
    std::uniform_int_distribution<int> length(1, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += pieces[piece(random)];
        expectSameWalk(text);
        // A fatal failure leaves only expectSameWalk, so the loop itself has to stop at the first
        // differing text.
        if (HasFailure())
            return;
    }
}

} // namespace
