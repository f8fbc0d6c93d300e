/*
 * Parses the contents of statement clauses into conditions, order keys, report items and ranges.
 * TermParser builds a general tree of strings, words, references and calls, and the functions at
 * the end check it for the shape their clause allows. What checkCondition() accepts, matches()
 * later uses without further checks, so the two must change together. parseRange() works on the
 * text directly. Malformed input ends in a RequestError.
 */
#include "MatchExpression.h"

#include "CatalogueSchema.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace catalogue {

namespace {

// The dot is left out because term() uses it to part an object from its attribute. The cast is
// needed as isalnum is undefined for negative values.
bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '*' || c == '+' || c == ':';
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Makes client text fit for an error message: 40 bytes at most, "?" for what cannot be printed,
// and "..." when something was cut.
std::string shown(std::string_view s)
{
    constexpr std::size_t most = 40;
    std::string out;
    for (char c : s.substr(0, most))
        out += std::isprint(static_cast<unsigned char>(c)) != 0 ? c : '?';
    if (s.size() > most)
        out += "...";
    return out;
}

class TermParser {
public:
    // Keeps only a view, so the text must outlive the parser.
    explicit TermParser(std::string_view s) : s_(s)
    {
        if (s.size() > maxClauseLength)
            throw RequestError("clause longer than " + std::to_string(maxClauseLength) + " bytes");
    }

    // Blanks between terms are optional where a quote or parenthesis ends one. A stray ")" at this
    // level is not skipped; term() refuses it as an unexpected character.
    std::vector<Expr> all()
    {
        std::vector<Expr> terms;
        for (skipBlanks(); pos_ < s_.size(); skipBlanks())
            terms.push_back(term(0));
        return terms;
    }

private:
    void skipBlanks()
    {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])) != 0)
            ++pos_;
    }

    // The offset is where reading stopped, which can lie behind the cause: an unknown object is
    // reported only after its attribute has been read.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw RequestError(what + " at offset " + std::to_string(pos_) + " of " + shown(s_));
    }

    // Expects pos_ on the opening quote and leaves it behind the closing one. A backslash makes
    // the next character literal, whatever it is, so a pattern needs its own backslashes doubled:
    // \\. in the clause reaches the regex as \.
    std::string quoted()
    {
        char quote = s_[pos_++];
        std::string value;
        while (pos_ < s_.size() && s_[pos_] != quote) {
            if (s_[pos_] == '\\' && pos_ + 1 < s_.size())
                ++pos_;
            value += s_[pos_++];
        }
        if (pos_ >= s_.size())
            fail("unterminated string");
        ++pos_;
        return value;
    }

    // Returns an empty string, without moving, when no word character is there; the attribute
    // branch of term() tests for that.
    std::string word()
    {
        std::size_t start = pos_;
        while (pos_ < s_.size() && isWordChar(s_[pos_]))
            ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }

    // Reads one term and leaves pos_ behind it, calling itself for the arguments of a call. What
    // follows a name decides its kind: "(" makes a call, "." a reference, and anything else a
    // plain word.
    Expr term(int depth)
    {
        // The limit bounds the stack here and also in the functions that later walk the tree
        // recursively, such as checkCondition(), matches() and collectTypes().
        if (depth > maxNesting)
            fail("expression nested deeper than " + std::to_string(maxNesting));
        skipBlanks();
        if (pos_ >= s_.size())
            fail("term expected");
        Expr e;
        char c = s_[pos_];
        if (c == '"' || c == '\'') {
            e.kind = Expr::Kind::String;
            e.text = quoted();
            return e;
        }
        if (!isWordChar(c))
            fail(std::string("unexpected character '") + (std::isprint(static_cast<unsigned char>(c)) ? c : '?') + "'");
        std::string name = word();
        // Blanks may stand before the "(" or ".", so "streq (" is still a call. The same rule
        // makes a word followed by a parenthesis one call, not two terms.
        skipBlanks();
        if (pos_ < s_.size() && s_[pos_] == '(') {
            ++pos_;
            e.kind = Expr::Kind::Call;
            // Lowered once here, so the later checks can compare function names exactly.
            e.text = lower(name);
            // Arguments are parted by blanks; a comma would be refused as an unexpected character.
            for (skipBlanks(); pos_ < s_.size() && s_[pos_] != ')'; skipBlanks())
                e.args.push_back(term(depth + 1));
            if (pos_ >= s_.size())
                fail("missing \")\" of " + name);
            ++pos_;
            return e;
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            skipBlanks();
            std::string attribute;
            if (pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '\''))
                attribute = quoted();
            else
                attribute = word();
            if (attribute.empty())
                fail("attribute name expected after " + name + ".");
            auto type = findType(name);
            if (!type)
                fail("unknown object " + name);
            e.kind = Expr::Kind::Ref;
            e.type = *type;
            e.text = canonicalAttribute(*type, attribute);
            return e;
        }
        e.kind = Expr::Kind::Word;
        e.text = name;
        return e;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// Plain words count as operands too, so a number needs no quotes in a comparison.
bool isOperand(const Expr& e)
{
    return e.kind != Expr::Kind::Call;
}

// compare() in the evaluator takes these names apart by position and treats an operator it does
// not test for as "le", so a new name needs a change there as well.
const char* const comparisons[] = {"streq", "strne", "strgt", "strge", "strlt", "strle",
                                   "numeq", "numne", "numgt", "numge", "numlt", "numle"};

// Checks a condition from the top down and also changes it: the operands of regex are put in order
// and its pattern is compiled, once per parse and not once per row.
void checkCondition(Expr& e)
{
    if (e.kind != Expr::Kind::Call)
        throw RequestError("condition expected, found " + shown(e.text));
    const std::string& f = e.text;
    auto arity = [&](std::size_t n) {
        if (e.args.size() != n)
            throw RequestError(f + " takes " + std::to_string(n) + " operands, not " + std::to_string(e.args.size()));
    };
    // Any number of arguments will do, even none.
    if (f == "and" || f == "or") {
        for (auto& a : e.args)
            checkCondition(a);
    } else if (f == "not") {
        arity(1);
        checkCondition(e.args[0]);
    } else if (std::find(std::begin(comparisons), std::end(comparisons), f) != std::end(comparisons)) {
        arity(2);
        if (!isOperand(e.args[0]) || !isOperand(e.args[1]))
            throw RequestError(f + " compares references and strings only");
    } else if (f == "regex") {
        arity(2);
        // Allows both orders: a reference followed by a quoted pattern is turned round, so the
        // pattern is at index 0 from here on. Of two strings the first is the pattern.
        if (e.args[1].kind == Expr::Kind::String && e.args[0].kind == Expr::Kind::Ref)
            std::swap(e.args[0], e.args[1]);
        if (e.args[0].kind != Expr::Kind::String || !isOperand(e.args[1]))
            throw RequestError("regex takes a quoted pattern and a reference");
        const std::string& pattern = e.args[0].text;
        if (pattern.size() > maxPatternLength)
            throw RequestError("regular expression longer than " + std::to_string(maxPatternLength));
        try {
            e.pattern = std::make_shared<const Regex>(pattern);
        } catch (const std::invalid_argument& err) {
            throw RequestError("bad regular expression \"" + shown(pattern) + "\": " + err.what());
        }
    } else if (f == "isattr") {
        arity(1);
        if (e.args[0].kind != Expr::Kind::Ref)
            throw RequestError("isattr takes one reference");
    } else {
        throw RequestError("unknown function " + shown(f));
    }
}

long long parseBound(std::string_view s, const char* word, long long wordValue)
{
    if (equalNoCase(s, word))
        return wordValue;
    std::string text(s);
    if (text.empty())
        throw RequestError("number expected in range");
    // strtoll reports overflow only through errno and leaves it alone on success, so an old value
    // would look like a failure. The test of end refuses "5x"; zero and negative numbers pass.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        throw RequestError("bad number \"" + shown(text) + "\" in range");
    return v;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())) != 0)
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0)
        s.remove_suffix(1);
    return s;
}

} // namespace

std::vector<Expr> parseTerms(std::string_view content)
{
    return TermParser(content).all();
}

// Several terms at the top level are joined by an "and", so conditions can simply be listed. No
// terms at all give an empty "and".
Expr parseMatch(std::string_view content)
{
    std::vector<Expr> terms = parseTerms(content);
    Expr e;
    if (terms.size() == 1) {
        e = std::move(terms.front());
    } else {
        e.kind = Expr::Kind::Call;
        e.text = "and";
        e.args = std::move(terms);
    }
    checkCondition(e);
    return e;
}

std::vector<OrderKey> parseOrder(std::string_view content)
{
    std::vector<OrderKey> keys;
    for (Expr& t : parseTerms(content)) {
        OrderKey key;
        if (t.kind == Expr::Kind::Call &&
            (t.text == "strlohi" || t.text == "strhilo" || t.text == "numlohi" || t.text == "numhilo")) {
            // The first letter tells text from number and the part from index 3 the direction:
            // "numhilo" is numeric and descending.
            key.numeric = t.text[0] == 'n';
            key.descending = t.text.compare(3, 4, "hilo") == 0;
        } else {
            throw RequestError("order key expected (strlohi, strhilo, numlohi, numhilo)");
        }
        if (t.args.size() != 1 || t.args[0].kind != Expr::Kind::Ref)
            throw RequestError(t.text + " takes one reference");
        key.ref = std::move(t.args[0]);
        keys.push_back(std::move(key));
    }
    return keys;
}

std::vector<ReportItem> parseReport(std::string_view content)
{
    std::vector<ReportItem> items;
    for (const Expr& t : parseTerms(content)) {
        ReportItem item;
        if (t.kind == Expr::Kind::Ref) {
            item.type = t.type;
            item.attribute = t.text;
        } else if (t.kind == Expr::Kind::Word && findType(t.text)) {
            // The lookup succeeded in the condition above, so the result can be used unchecked. A
            // bare object leaves the item's attribute unset.
            item.type = *findType(t.text);
        } else {
            throw RequestError("report takes objects and references, not \"" + shown(t.text) + "\"");
        }
        items.push_back(std::move(item));
    }
    if (items.empty())
        throw RequestError("empty report");
    return items;
}

// "5" gives 5 to 5, "3..7" gives 3 to 7, and "first..last" gives 1 to the largest long long.
// "last" is known only behind the dots; alone it is a bad number. A side left empty is an error,
// not an open end.
Range parseRange(std::string_view content)
{
    std::string_view s = trim(content);
    std::size_t dots = s.find("..");
    Range r;
    if (dots == std::string_view::npos) {
        r.first = r.last = parseBound(s, "first", 1);
    } else {
        r.first = parseBound(trim(s.substr(0, dots)), "first", 1);
        r.last = parseBound(trim(s.substr(dots + 2)), "last", std::numeric_limits<long long>::max());
    }
    return r;
}

// The whole content is parsed before the search, so an error behind the first string still refuses
// the clause. Strings inside a call are not considered.
std::string firstString(std::string_view content)
{
    for (const Expr& t : parseTerms(content))
        if (t.kind == Expr::Kind::String)
            return t.text;
    throw RequestError("quoted value expected in \"" + shown(content) + "\"");
}

} // namespace catalogue
