/*
 * Collects the first word of each line read that has at least two words into a fixed table, and
 * counts those that find no room.
 */
#include "StanzaFile.h"

#include "TextCopy.h"

#include <cstdio>
#include <cstring>

namespace {

// Lines are read in pieces of at most 79 characters, as the daemon reads
// the same file, so both see the same definitions.
constexpr int LINE_BUFFER = 80;
constexpr int WORDS_READ = 4;
constexpr const char* BLANKS = " \t\r\n\v\f";

} // namespace

int ReadStanzaFile(const std::string& path, LibraryNameTable& table)
{
    table.count = 0;
    table.leftOut = 0;
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return 0;
    }
    char line[LINE_BUFFER];
    // A longer line comes back in several pieces, and each piece is judged as a line of its own.
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (line[0] == '#') {
            continue;
        }
        char* words[WORDS_READ] = {};
        int count = 0;
        char* save = nullptr;
        for (char* word = strtok_r(line, BLANKS, &save); word != nullptr && count < WORDS_READ;
             word = strtok_r(nullptr, BLANKS, &save)) {
            words[count++] = word;
        }
        if (count < 2) {
            continue;
        }
        if (table.count == LibraryNameTable::MAX_NAMES) {
            ++table.leftOut;
            continue;
        }
        // A piece has at most 79 characters, so a name fits its field whole and is not cut here.
        CopyCut(table.names[table.count++], LibraryNameTable::NAME_SIZE, words[0]);
    }
    std::fclose(file);
    return table.count;
}
