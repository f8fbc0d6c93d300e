#pragma once

#include <string>
#include <vector>

// What may stand at a path where a program wants a regular file it reads,
// writes line by line or rewrites, and the reason the program gives for
// refusing it.
struct UnusableFile {
    const char* kind;
    // Puts this kind of thing at path (the test fails when it cannot).
    void (*make)(const std::string& path);
    const char* reason;
};

// A symbolic link, a directory and a FIFO without reader.
const std::vector<UnusableFile>& unusableFiles();
