// The console over the process's standard input and output.
#pragma once

#include "Platform.h"

#include <cstdio>

class StdioConsole : public Console {
public:
    StdioConsole(std::FILE* in, std::FILE* out) : in(in), out(out) {}

    bool readLine(std::string& line, std::size_t limit, bool& tooLong) override;
    bool write(const std::string& text) override;

private:
    std::FILE* in;
    std::FILE* out;
};
