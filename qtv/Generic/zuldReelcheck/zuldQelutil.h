// The Windows tape-driver utility: one command through the maker's Windows
// tape driver, failures reported by exceptions that the run turns into one
// result line and the exit status.
#pragma once

#include <string>

struct CommandLine {
    std::string device;
    std::string command;
    std::string serialNumber;
    bool hasSerialNumber = false;
    long logPage = 0;

    // Fills the fields or names what was wrong (empty: the usage text only).
    bool parse(int argc, char** argv, std::string& error);
};

void qelutilUsage();

// Prints the System Error line of a Windows error code with the system's
// text for it, as the system gives it.
void systemErrorText(unsigned long code);

// The whole run; returns the exit status.
int zuldQelutil(int argc, char** argv);
