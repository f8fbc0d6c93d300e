#pragma once

#include <stdexcept>

// A file the server was given cannot be read or holds a bad line; the text
// names the file (and line) and what is wrong.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
