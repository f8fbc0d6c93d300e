/*
 * Holds what the command line sets, from server settings to file paths, and declares the parser
 * that fills it and the usage text.
 */
#pragma once

#include "Server.h"

#include <stdexcept>
#include <string>

struct Options {
    ServerConfig server;
    std::string credentialsPath;
    std::string scriptPath;
    std::string cataloguePath;
    bool help = false;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Options are "--name VALUE" or "--name=VALUE"; throws UsageError.
Options parseCommandLine(int argc, const char* const* argv);
std::string usageText();
