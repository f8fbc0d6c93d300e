// The server messages that the catalogue's error answers carry, and the
// data clauses of its success answers.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace catalogue {

enum class Message {
    NothingFound,
    BadRequest,
    ObjectExists,
    NoSuchGroup,
    VolumeUnavailable,
    DriveUnusable,
    NoFreeDrive,
    SourceEmpty,
    DestinationFull,
    NotMounted,
    NotCancellable,
    CartridgeHasVolume,
    CartridgeTaken,
    VolumeMounted,
    VolumeExists,
    NoFreeSlot,
};

struct MessageSpec {
    Message message;
    const char* id; // three letters, four digits, a severity letter
    const char* text;
};

const MessageSpec& messageSpec(Message m);

// A request that the server accepted but cannot carry out.
class Refused : public std::runtime_error {
public:
    Refused(Message m, const std::string& detail) : std::runtime_error(detail), message(m) {}
    Message message;
};

// What follows the word error in an error answer.
std::string errorText(Message m, const std::string& detail);

// text["v1" "v2" ...] and attrlist[...], with every value quoted.
std::string textClause(const std::vector<std::string>& values);
std::string attrlistClause(const std::vector<std::string>& values);
// Data clauses one after the other, for a success answer.
std::string joinClauses(const std::vector<std::string>& clauses);

} // namespace catalogue
