// Fixture files: the catalogue a stand-in server starts with.
//
// One object per line: its kind, then Name=Value pairs. A value is a word
// without blanks or a double-quoted text in which \" and \\ stand for " and
// \. A line that begins with a blank continues the line before it; a line
// whose first character other than blanks is "#" is a comment. Names are
// the attribute names of the protocol, compared without regard to case; a
// name the schema does not know is taken only with a leading "+". The line
// "server MountTime=N UnmountTime=N" sets how many milliseconds mounts and
// unmounts take.
#pragma once

#include "Catalogue.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace catalogue {

// "file:line: what is wrong".
class FixtureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `origin` names the text in error messages.
void loadFixture(Catalogue& cat, std::string_view text, const std::string& origin);
void loadFixtureFile(Catalogue& cat, const std::string& path);

} // namespace catalogue
