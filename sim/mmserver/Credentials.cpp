/*
 * Reads the list of admitted clients into entries_ and checks a client's three values against it.
 * A default object is open to everyone; parse() closes it first, so a file without entries admits
 * nobody.
 */
#include "Credentials.h"

#include "TextFile.h"

#include <sstream>

Credentials Credentials::parse(const std::string& text, const std::string& fileName)
{
    Credentials result;
    result.open_ = false;
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, so the number in an error is the line's place in
    // the file.
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string w; fields >> w;)
            words.push_back(w);
        if (words.empty() || words.front().front() == '#')
            continue;
        if (words.size() > 3 || words.size() < 2)
            throw ConfigError(fileName + ":" + std::to_string(number) +
                              ": expected \"client instance password\", found " + std::to_string(words.size()) +
                              " fields");
        // A line of two words gets an empty third one and so matches only an empty password.
        words.resize(3);
        result.entries_.emplace_back(words[0], words[1], words[2]);
    }
    return result;
}

Credentials Credentials::load(const std::string& path)
{
    return parse(readTextFile(path), path);
}

bool Credentials::admits(const std::string& client, const std::string& instance, const std::string& password) const
{
    if (open_)
        return true;
    for (const auto& [c, i, p] : entries_)
        if (c == client && i == instance && p == password)
            return true;
    return false;
}
