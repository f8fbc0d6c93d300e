/*
 * Converts between bytes and base64 text through groups of 24 bits, which are three bytes on one
 * side and four 6-bit characters on the other. The decoder filters each character with isbase64
 * before decode turns it into its value; the encoder works on its own alphabet table.
 */
#include "Base64.h"

#include <cstring>

namespace base64 {

bool isbase64(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

unsigned char decode(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<unsigned char>(c - '0' + 52);
    // Anything that is not "+" gets 63 here, so callers must test with isbase64 first.
    return c == '+' ? 62 : 63;
}

bool base64Decode(const char* src, std::size_t slen, unsigned char* dest, std::size_t dlen)
{
    std::memset(dest, 0, dlen);
    std::size_t written = 0;
    unsigned char group[4];
    std::size_t inGroup = 0;
    for (std::size_t i = 0; i < slen && src[i] != '=' && isbase64(src[i]); ++i) {
        group[inGroup++] = decode(src[i]);
        if (inGroup < 4)
            continue;
        if (dlen - written < 3)
            return false;
        // "TWFu" gives 19, 22, 5, 46, and the first byte is 76 | 1 = 77, "M". The casts drop the
        // bits that the previous byte already took.
        dest[written++] = static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4));
        dest[written++] = static_cast<unsigned char>((group[1] << 4) | (group[2] >> 2));
        dest[written++] = static_cast<unsigned char>((group[2] << 6) | group[3]);
        inGroup = 0;
    }
    // A single leftover character carries fewer than 8 bits and gives no byte.
    if (inGroup >= 2) {
        // Two leftover characters hold 12 bits and give one byte, three hold 18 and give two; the
        // surplus low bits are dropped.
        const std::size_t bytes = inGroup - 1;
        if (dlen - written < bytes)
            return false;
        dest[written++] = static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4));
        if (bytes == 2)
            dest[written++] = static_cast<unsigned char>((group[1] << 4) | (group[2] >> 2));
    }
    return true;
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
            // n input bytes fill n + 1 characters: "M" alone gives "TQ==".
            out += k <= n ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    return out;
}

} // namespace base64
