/*
 * Evaluates parsed conditions and order keys on a Row. matches() walks the expression tree,
 * fetches values through operandValue() and compares them as texts or by their leading numbers. It
 * indexes args and uses the compiled pattern without checking, so it needs a tree that
 * parseMatch() has accepted.
 */
#include "MatchEvaluator.h"

#include <algorithm>
#include <cstdlib>

namespace catalogue {

namespace {

// The leading number of a text, as the numeric functions compare them.
std::optional<double> leadingNumber(const std::string& s)
{
    const char* start = s.c_str();
    char* end = nullptr;
    // strtod stops at the first character that does not fit: "12abc" gives 12, and "abc" leaves
    // end at start and gives nothing.
    double v = std::strtod(start, &end);
    if (end == start)
        return std::nullopt;
    return v;
}

int compareStrings(const std::string& a, const std::string& b)
{
    // Reduced to -1, 0 or 1 because compareKeyValues() negates it, and negating the smallest int
    // would overflow.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Texts without a number sort before numbers; equal numbers by their text.
int compareNumbers(const std::string& a, const std::string& b)
{
    auto x = leadingNumber(a);
    auto y = leadingNumber(b);
    if (x && y && *x != *y)
        return *x < *y ? -1 : 1;
    if (x.has_value() != y.has_value())
        return x ? 1 : -1;
    return compareStrings(a, b);
}

bool compare(const std::string& f, const std::string& a, const std::string& b)
{
    int c = 0;
    if (f[0] == 'n') {
        auto x = leadingNumber(a);
        auto y = leadingNumber(b);
        // Unlike in sorting, a text without a number makes the comparison false, even for numne.
        if (!x || !y)
            return false;
        c = *x < *y ? -1 : (*x > *y ? 1 : 0);
    } else {
        c = compareStrings(a, b);
    }
    // The names are a three-letter kind and a two-letter operator: "numge" splits into "num" and
    // "ge".
    std::string op = f.substr(3);
    if (op == "eq")
        return c == 0;
    if (op == "ne")
        return c != 0;
    if (op == "gt")
        return c > 0;
    if (op == "ge")
        return c >= 0;
    if (op == "lt")
        return c < 0;
    return c <= 0;
}

} // namespace

std::optional<std::string> operandValue(const Catalogue& cat, const Expr& operand, const Row& row)
{
    if (operand.kind != Expr::Kind::Ref)
        return operand.text;
    const Object* object = row[operand.type];
    if (object == nullptr)
        return std::nullopt;
    return cat.value(*object, operand.text);
}

bool matches(const Catalogue& cat, const Expr& e, const Row& row)
{
    const std::string& f = e.text;
    // An "and" without arguments is true, so an empty match clause selects every row; an empty
    // "or" is false.
    if (f == "and")
        return std::all_of(e.args.begin(), e.args.end(), [&](const Expr& a) { return matches(cat, a, row); });
    if (f == "or")
        return std::any_of(e.args.begin(), e.args.end(), [&](const Expr& a) { return matches(cat, a, row); });
    // This also inverts the false of a missing operand: not(streq(...)) holds for an object that
    // lacks the attribute.
    if (f == "not")
        return !matches(cat, e.args[0], row);
    if (f == "isattr")
        return operandValue(cat, e.args[0], row).has_value();
    // The second operand is fetched first because regex needs only this one; its first is the
    // pattern, compiled during parsing.
    auto b = operandValue(cat, e.args[1], row);
    if (!b)
        return false;
    // A longer subject is not searched and counts as no match.
    if (f == "regex")
        return b->size() <= maxRegexSubject && e.pattern->search(*b);
    auto a = operandValue(cat, e.args[0], row);
    return a && compare(f, *a, *b);
}

int compareKeyValues(const OrderKey& key, const std::string& x, const std::string& y)
{
    int c = key.numeric ? compareNumbers(x, y) : compareStrings(x, y);
    return key.descending ? -c : c;
}

void collectTypes(const Expr& e, std::vector<int>& types)
{
    if (e.kind == Expr::Kind::Ref && std::find(types.begin(), types.end(), e.type) == types.end())
        types.push_back(e.type);
    for (const Expr& a : e.args)
        collectTypes(a, types);
}

} // namespace catalogue
