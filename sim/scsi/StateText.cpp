/*
 * Parses the line-based state text and converts byte strings to and from hex. settings() yields
 * the usable lines, words() or rest() splits one, and number() and unhex() convert its values.
 * Callers run require() before indexing the words. The `line` parameters serve only the error
 * messages.
 */
#include "StateText.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace StateText {

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string word;
    while (in >> word) {
        out.push_back(word);
    }
    return out;
}

// "name  a b" gives "a b", trailing blanks included. A search started at npos finds nothing, so a
// line with a name alone, or none, falls through to "".
std::string rest(const std::string& line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t gap = line.find_first_of(" \t", start);
    const std::size_t value = line.find_first_not_of(" \t", gap);
    return gap == std::string::npos || value == std::string::npos ? "" : line.substr(value);
}

void require(const std::vector<std::string>& w, std::size_t count, const std::string& line)
{
    // The first word is the setting's name, so two values need three words.
    if (w.size() < count + 1) {
        throw std::runtime_error("missing value in line \"" + line + "\"");
    }
}

unsigned long long number(const std::string& word, const std::string& line)
{
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it.
    errno = 0;
    // 64 bits on every platform: unsigned long has 32 on Windows.
    const unsigned long long value = std::strtoull(word.c_str(), &end, 0);
    // strtoull takes "-1" and wraps it to a huge value, so a minus sign is refused here. An empty
    // word would pass the end test and needs its own. Base 0 also reads a leading 0 as octal:
    // "010" is 8.
    if (word.empty() || *end != '\0' || word[0] == '-' || errno == ERANGE) {
        throw std::runtime_error("not a number: \"" + word + "\" in line \"" + line + "\"");
    }
    return value;
}

std::vector<std::string> settings(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the newline, so text with CRLF line ends keeps a '\r' here.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] != '#') {
            out.push_back(line);
        }
    }
    return out;
}

std::string hex(const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        // Two digits for each byte, 0x0A as "0a", so unhex() can restore it.
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::vector<unsigned char> unhex(const std::string& text, const std::string& line)
{
    // An even length also keeps `pair + 2` inside the text below.
    if (text.size() % 2 != 0) {
        throw std::runtime_error("odd number of hex digits in line \"" + line + "\"");
    }
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned int byte = 0;
        const char* pair = text.data() + i;
        const std::from_chars_result r = std::from_chars(pair, pair + 2, byte, 16);
        // For "1g" from_chars reports success after one digit, so the end pointer must be checked
        // as well.
        if (r.ec != std::errc() || r.ptr != pair + 2) {
            throw std::runtime_error("not a hex digit in line \"" + line + "\"");
        }
        out.push_back(static_cast<unsigned char>(byte));
    }
    return out;
}

} // namespace StateText
