// Password mode: the password a handle sends is derived from its line in
// the security file rather than configured.
#pragma once

#include <cstddef>
#include <string>

// Longest line of the security file; a longer one gives no entry.
constexpr std::size_t MAX_SECURITY_LINE = 4094;

// The derived password of the first line of securityFile whose client is
// app and whose instance is ai (exact comparison); empty when either is
// null, the file cannot be read or no line matches. The derived text never
// reaches the trace.
std::string getEncodedPassword(const std::string& securityFile, const char* app, const char* ai, unsigned char mask);
