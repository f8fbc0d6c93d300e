/*
 * Splits one framed statement into a verb and a list of clauses in a single pass from left to
 * right, then answers lookups from what it stored. Statement::parse moves a position through the
 * trimmed text with the scanners below, and the bracket scanner calls the quote scanner, so
 * brackets inside quotes do not count. Parsing stops at the first error but keeps the text, verb
 * and clauses gathered so far, so wellFormed() has to be asked before the clauses are taken as
 * complete.
 */
#include "Statement.h"

#include <cctype>

namespace {

bool isBlank(char c)
{
    // The cast matters where char is signed: isspace is undefined for negative values other than
    // EOF, which bytes above 0x7F would give.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// From the opening quote at `pos`: the position of its closing quote, or
// npos when the text ends first.
std::size_t closingQuote(std::string_view s, std::size_t pos)
{
    char quote = s[pos];
    for (std::size_t i = pos + 1; i < s.size(); ++i) {
        // A backslash skips the byte after it, so an escaped quote does not end the value. A
        // backslash as the last byte moves i past the end, which gives npos.
        if (s[i] == '\\')
            ++i;
        else if (s[i] == quote)
            return i;
    }
    return std::string_view::npos;
}

// From the opening bracket at `pos`: the position of the bracket that
// closes it, or npos.
std::size_t closingBracket(std::string_view s, std::size_t pos)
{
    int depth = 0;
    for (std::size_t i = pos; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"' || c == '\'') {
            i = closingQuote(s, i);
            if (i == std::string_view::npos)
                return i;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            // In [a[b]c] the depth runs 1, 2, 1, 0, so the result is offset 6 and not the inner
            // bracket at 4.
            if (--depth == 0)
                return i;
        }
    }
    return std::string_view::npos;
}

std::size_t skipBlanks(std::string_view s, std::size_t pos)
{
    while (pos < s.size() && isBlank(s[pos]))
        ++pos;
    return pos;
}

std::size_t wordEnd(std::string_view s, std::size_t pos)
{
    while (pos < s.size() && isWordChar(s[pos]))
        ++pos;
    return pos;
}

} // namespace

Statement Statement::parse(std::string_view framed, int connection)
{
    Statement st;
    st.connection_ = connection;
    std::string_view s = trim(framed);
    // Stored before the checks, so that a statement that fails them still has its text.
    st.text_ = std::string(s);
    if (s.empty() || s.back() != ';') {
        st.error_ = "no \";\" at the end";
        return st;
    }
    s.remove_suffix(1);

    std::size_t pos = skipBlanks(s, 0);
    std::size_t end = wordEnd(s, pos);
    if (end == pos) {
        st.error_ = "no verb";
        return st;
    }
    st.verb_ = std::string(s.substr(pos, end - pos));
    pos = skipBlanks(s, end);
    while (pos < s.size()) {
        end = wordEnd(s, pos);
        if (end == pos) {
            st.error_ = "no clause name at offset " + std::to_string(pos);
            return st;
        }
        std::string name(s.substr(pos, end - pos));
        pos = skipBlanks(s, end);
        if (pos >= s.size() || s[pos] != '[') {
            st.error_ = "no \"[\" after clause name " + name;
            return st;
        }
        std::size_t close = closingBracket(s, pos);
        if (close == std::string_view::npos) {
            st.error_ = "clause " + name + " is not closed";
            return st;
        }
        // For hello task["1"]; the brackets are at offsets 10 and 14, so the content is the three
        // bytes "1" with its quotes.
        st.clauses_.push_back({name, std::string(s.substr(pos + 1, close - pos - 1))});
        pos = skipBlanks(s, close + 1);
    }
    return st;
}

const Clause* Statement::clause(std::string_view name) const
{
    for (const auto& c : clauses_)
        if (c.name == name)
            return &c;
    return nullptr;
}

std::optional<std::string> Statement::value(std::string_view clauseName) const
{
    const Clause* c = clause(clauseName);
    if (c == nullptr)
        return std::nullopt;
    auto values = quotedValues(c->content);
    // A clause without a quoted value gives nullopt just as a missing clause does, while an empty
    // pair of quotes gives an empty string.
    if (values.empty())
        return std::nullopt;
    return values.front();
}

std::vector<std::string> Statement::quotedValues(std::string_view content)
{
    std::vector<std::string> values;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '"' && content[i] != '\'')
            continue;
        std::size_t close = closingQuote(content, i);
        if (close == std::string_view::npos)
            break;
        values.emplace_back(content.substr(i + 1, close - i - 1));
        // Continues behind the closing quote, which would otherwise be taken as the opening of
        // another value.
        i = close;
    }
    return values;
}
