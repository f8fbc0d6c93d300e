// Builders for the response texts and base64 values the parser tests feed.
#pragma once

#include <string>
#include <vector>

namespace responsetest {

// Three bytes become four characters. Missing bytes count as zero bits and their characters become
// '=', so the single byte 0xFF gives "/w==" and no bytes give an empty string.
inline std::string base64(const std::vector<unsigned char>& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned b0 = bytes[i];
        const unsigned b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const unsigned b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        out += alphabet[b0 >> 2];
        out += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += i + 1 < bytes.size() ? alphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        out += i + 2 < bytes.size() ? alphabet[b2 & 63] : '=';
    }
    return out;
}

// One data clause: name["v0" "v1" ...].
inline std::string clause(const std::vector<std::string>& values, const std::string& name = "text")
{
    // Values go in unescaped, so a quote inside one must already carry its backslash. No values
    // give name[].
    std::string out = name + "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += '"' + values[i] + '"';
    }
    return out + "]";
}

// The task id is fixed to T1; a caller with several clauses joins them beforehand.
inline std::string success(const std::string& clauses)
{
    return "response task[\"T1\"] success " + clauses + ";";
}

} // namespace responsetest
