/*
 * Reads command lines character by character, consuming the rest of an overlong line so that the
 * next call starts on a new one.
 */
#include "StdioConsole.h"

bool StdioConsole::readLine(std::string& line, std::size_t limit, bool& tooLong)
{
    line.clear();
    tooLong = false;
    int c;
    while ((c = std::fgetc(in)) != EOF) {
        if (line.size() < limit) {
            line += static_cast<char>(c);
        } else if (c != '\n') {
            tooLong = true;
        }
        if (c == '\n') {
            return true;
        }
    }
    // A last line that ends without a line feed still counts.
    return !line.empty() || tooLong;
}

bool StdioConsole::write(const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}
