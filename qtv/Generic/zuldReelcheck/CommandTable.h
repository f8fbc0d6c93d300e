// The drive utilities' command tables: each keeps entries with a `word`
// and finds the one its command line names here, with one message for a
// word it does not know.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The first entry of `table` whose word is `word`; nullptr, after printing
// "Unknown command: <word>", when there is none.
template <class Entry, std::size_t N>
const Entry* findCommand(const Entry (&table)[N], const std::string& word)
{
    for (const Entry& entry : table) {
        if (word == entry.word) {
            return &entry;
        }
    }
    std::printf("Unknown command: %s\n", word.c_str());
    return nullptr;
}
