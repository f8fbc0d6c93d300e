// What every device model says of itself in its inquiry data and where it
// sits on the bus, with the lines of its saved state that hold them:
//   vendor <text> | product <text> | revision <text>
//   address <host> <channel> <id> <lun>
#pragma once

#include "ScsiDevice.h"

#include <string>
#include <vector>

struct ModelIdentity {
    std::string vendor, product, revision;
    ScsiAddress address;

    // Takes the line when it is one of these settings; `w` are its words.
    // Throws std::runtime_error naming the line when a value is missing or
    // not a number.
    bool setting(const std::vector<std::string>& w, const std::string& line);
    // The vendor, product and revision lines.
    std::string savedNames() const;
    std::string savedAddress() const;
    // Vendor (8 bytes), product (16) and revision (4), blank-padded, as
    // the standard inquiry data holds them from byte 8 on.
    void putNames(std::vector<unsigned char>& data) const;
};
