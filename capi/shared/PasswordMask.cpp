/*
 * Derives the password text a client sends and splits the file line that supplies it. XOR with the
 * same mask undoes itself, and base64 then makes the masked bytes printable.
 */
#include "PasswordMask.h"

#include "Base64.h"

namespace PasswordMask {

std::string XOREncode(const std::string& s, unsigned char mask)
{
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(static_cast<unsigned char>(c) ^ mask);
    }
    return out;
}

std::string encodePassword(const std::string& password, unsigned char mask)
{
    return base64::base64Encode(XOREncode(password, mask));
}

bool splitPasswordLine(const std::string& line, std::string& client, std::string& instance, std::string& password)
{
    // Collected locally so that a failure in a later field leaves the outputs alone. "a:b:c" fails
    // because its third field has no closing colon.
    std::string fields[3];
    std::size_t start = 0;
    for (std::string& field : fields) {
        const std::size_t colon = line.find(':', start);
        if (colon == std::string::npos || colon == start || colon - start > MAX_FIELD) {
            return false;
        }
        field = line.substr(start, colon - start);
        start = colon + 1;
    }
    client = fields[0];
    instance = fields[1];
    password = fields[2];
    return true;
}

} // namespace PasswordMask
