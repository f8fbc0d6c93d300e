// The agent's options file: "name = value" lines, names without regard to
// case, values a single token (plain or double-quoted) or, for the
// cartridge types, a list of them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class KOB;

namespace OptionsFile {

enum Result {
    READ_OK,
    // Unreadable, or client, host or QELServer missing.
    READ_FAILED,
    // The network could not be started.
    NETWORK_FAILED,
};

// Reads kob's options file into its options, moves or switches off the log
// as the file says, starts the network and logs the settings.
Result readConfiguration(KOB& kob);

// Splits a line in place: true with name and value (the rest of the line,
// leading white space skipped); false for a comment or a line without a
// value.
bool getNameValue(char* line, char** name, char** value);

// The next token of value from position from: its start and length, or -1
// for a double-quoted token without its closing quote. Quotes are not part
// of the token.
int nextValueToken(const std::string& value, std::size_t from, std::size_t& start);

// Tokens separated by blanks, commas or both; false (and list empty) on an
// unterminated quote.
bool splitValueList(const std::string& value, std::vector<std::string>& list);

// A number in bytes, or with K or M; any other unit gives the default.
long parseLogFileSize(const std::string& value);

} // namespace OptionsFile
