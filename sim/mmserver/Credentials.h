#pragma once

#include "ConfigError.h"

#include <string>
#include <tuple>
#include <vector>

// Who gets a welcome: lines of "client instance password" (the password may
// be left out for an empty one; "#" lines are comments). Without a file
// everyone is welcome.
class Credentials {
public:
    Credentials() = default; // everyone is welcome
    static Credentials parse(const std::string& text, const std::string& fileName);
    static Credentials load(const std::string& path);

    bool admits(const std::string& client, const std::string& instance, const std::string& password) const;

private:
    bool open_ = true;
    std::vector<std::tuple<std::string, std::string, std::string>> entries_;
};
