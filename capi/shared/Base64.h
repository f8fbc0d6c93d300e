// Standard base64 (A-Z, a-z, 0-9, "+", "/", filled up with "="): the server
// sends device data in it, and derived passwords are written in it.
#pragma once

#include <cstddef>
#include <string>

namespace base64 {

// A letter, a digit, "+" or "/".
bool isbase64(char c);

// The 6-bit value of a character for which isbase64 holds.
unsigned char decode(char c);

// Decodes at most slen characters of src into dest, stopping at "=" or at
// the first character outside the alphabet. dest is zeroed over dlen bytes
// first. false when a group's bytes do not fit in dlen; what was decoded
// before that group stays.
bool base64Decode(const char* src, std::size_t slen, unsigned char* dest, std::size_t dlen);

// Filled up with "=" to a multiple of 4 characters, no line breaks.
std::string base64Encode(const std::string& s);

} // namespace base64
