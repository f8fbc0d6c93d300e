#include "ChildCommandLine.h"

std::string quoteArgument(const std::string& argument)
{
    // Backslashes are literal except in front of a quote, where each of
    // them must be doubled, and so must those before the closing quote.
    std::string quoted = "\"";
    std::string::size_type backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(2 * backslashes + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

std::string childCommandLine(const std::string& interpreter, const std::string& script)
{
    // The parser takes the program name up to the next quote with no
    // escapes, and a Windows path cannot hold a quote, so plain quotes do.
    return "\"" + interpreter + "\" " + quoteArgument(script);
}
