#include "PasswordMask.h"

namespace PasswordMask {

std::string XOREncode(const std::string& s, unsigned char mask)
{
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(static_cast<unsigned char>(c) ^ mask);
    }
    return out;
}

std::string base64Encode(const std::string& s)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((s.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < s.size(); i += 3) {
        const std::size_t n = s.size() - i < 3 ? s.size() - i : 3;
        unsigned long group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            group = (group << 8) | (k < n ? static_cast<unsigned char>(s[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    return out;
}

std::string encodePassword(const std::string& password, unsigned char mask)
{
    return base64Encode(XOREncode(password, mask));
}

bool splitPasswordLine(const std::string& line, std::string& client, std::string& instance, std::string& password)
{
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
