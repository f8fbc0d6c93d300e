#pragma once

#include <string>

// The whole content of a file the server was pointed at; throws
// ConfigError naming the path and the system's reason when it cannot be read.
std::string readTextFile(const std::string& path);
