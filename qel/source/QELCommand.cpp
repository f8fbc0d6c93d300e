/*
 * Splits a command line into words for the command objects; a constructor passes the length of its
 * command word, and what follows is cut at white space.
 */
#include "QELCommand.h"

std::vector<std::string> QELCommand::words(std::size_t skip) const
{
    std::vector<std::string> w;
    const char* white = " \t\f\v";
    std::size_t p = skip < line.size() ? skip : line.size();
    while ((p = line.find_first_not_of(white, p)) != std::string::npos) {
        std::size_t end = line.find_first_of(white, p);
        w.push_back(line.substr(p, end == std::string::npos ? std::string::npos : end - p));
        // After the last word end is npos, the next search finds nothing and the loop stops.
        p = end;
    }
    return w;
}

std::string QELCommand::word(const std::vector<std::string>& w, std::size_t index)
{
    return index < w.size() ? w[index] : std::string();
}

VolumeCommand::VolumeCommand(const std::string& line, std::size_t commandLength) : QELCommand(line)
{
    // "QUERY LIB1 V1" with commandLength 5 gives library "LIB1" and volume "V1"; a missing word is
    // left empty.
    std::vector<std::string> w = words(commandLength);
    library = word(w, 0);
    volume = word(w, 1);
}
