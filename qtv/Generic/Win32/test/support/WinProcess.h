#pragma once

#include <windows.h>

#include <string>

// What a program run with runProgram left behind.
struct ProgramRun {
    DWORD processId = 0;
    bool ended = false; // false when it had to be ended at the bound
    DWORD exitCode = 0; // read inside Wine, so codes above 255 are whole
    std::string output; // everything it wrote to standard output
};

// Runs `application` with the command line `commandLine` (which names the
// program itself first), collects its standard output and waits at most
// `boundMilliseconds` for it to end; a program still running then is ended.
ProgramRun runProgram(const std::string& application, const std::string& commandLine, DWORD boundMilliseconds);

// The folder of the running program, with its trailing backslash.
std::string programFolder();

// True when the process with this id has ended (or no longer exists).
bool processHasEnded(DWORD processId);
