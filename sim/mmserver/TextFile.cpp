/*
 * Reads a whole file into a string, in binary mode so that line endings arrive unchanged.
 */
#include "TextFile.h"

#include "ConfigError.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

std::string readTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ConfigError(path + ": " + std::strerror(errno));
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
