// The query language of the clauses that clients send: attribute
// references Object."Attribute", quoted strings, plain words and calls such
// as streq(...), regex(...), and(...), strlohi(...); number ranges.
#pragma once

#include "Regex.h"
#include <cstddef>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

// A clause the server cannot make sense of; its text says why.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Expr {
    enum class Kind { Call, Ref, String, Word };
    Kind kind = Kind::Word;
    // Call: the function name in lower case. Ref: the attribute name as
    // stored. String: the value without quotes and escapes. Word: the word.
    std::string text;
    int type = -1; // Ref: the kind of object
    std::vector<Expr> args;
    std::shared_ptr<const Regex> pattern; // regex: the compiled pattern
};

struct OrderKey {
    Expr ref;
    bool numeric = false;
    bool descending = false;
};

struct ReportItem {
    int type = -1;
    std::string attribute; // empty: every attribute of the object
};

// Objects numbered first to last, counting from 1.
struct Range {
    long long first = 1;
    long long last = 1;
};

// Bounds on what a client can make the server parse and run.
constexpr std::size_t maxClauseLength = 64 * 1024;
constexpr int maxNesting = 32;
constexpr std::size_t maxPatternLength = 256;
// Longer values match no regular expression, which bounds the time a
// client's pattern can take.
constexpr std::size_t maxRegexSubject = 1024;

// The terms of a clause, in order, unchecked.
std::vector<Expr> parseTerms(std::string_view content);

// A match clause: one condition (several stand for their "and").
Expr parseMatch(std::string_view content);
std::vector<OrderKey> parseOrder(std::string_view content);
std::vector<ReportItem> parseReport(std::string_view content);
// "N", "N..M", "first", "first..M", "N..last".
Range parseRange(std::string_view content);
// The first quoted string of a clause.
std::string firstString(std::string_view content);

} // namespace catalogue
