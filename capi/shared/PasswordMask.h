// The transformation that turns the password kept in a security or password
// file into the one a client sends in its hello: every byte XORed with a
// one-byte mask, then base64. The emulator and the backup-server agent must
// derive the same text from the same file line, so both use this unit.
#pragma once

#include <cstddef>
#include <string>

namespace PasswordMask {

// The mask of every build; the tool that writes the files uses the same one.
constexpr unsigned char DEFAULT_MASK = 0xA5;

// Fields of a file line longer than this give no entry.
constexpr std::size_t MAX_FIELD = 1023;

// s with every byte XORed with mask; the same length, NUL bytes included.
std::string XOREncode(const std::string& s, unsigned char mask);

// base64Encode(XOREncode(password, mask)).
std::string encodePassword(const std::string& password, unsigned char mask = DEFAULT_MASK);

// Splits "client:instance:password:" (anything after the third colon is
// ignored). false, and the outputs untouched, when a field is empty, holds
// more than MAX_FIELD characters or is not ended by a colon.
bool splitPasswordLine(const std::string& line, std::string& client, std::string& instance, std::string& password);

} // namespace PasswordMask
