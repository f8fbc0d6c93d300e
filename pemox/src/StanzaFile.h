// The names of the libraries in the daemon's definitions file, as the trace
// formatter needs them: the first word of every definition line.
#pragma once

#include <string>

struct LibraryNameTable {
    static constexpr int MAX_NAMES = 16;
    static constexpr int NAME_SIZE = 80; // 79 characters and the NUL

    char names[MAX_NAMES][NAME_SIZE] = {};
    int count = 0;
    // Definition lines beyond MAX_NAMES, left out of the table.
    int leftOut = 0;
};

// Fills the table from the file at path (lines beginning with '#' and lines
// of fewer than two words name no library); returns the number of names, 0
// when the file cannot be opened.
int ReadStanzaFile(const std::string& path, LibraryNameTable& table);
