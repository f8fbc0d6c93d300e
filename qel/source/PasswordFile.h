// The password file: "client:instance:password:" lines, the password
// turned into the form the hello carries.
#pragma once

#include <string>

namespace PasswordFile {

// Lines longer than this are no entry.
constexpr std::size_t MAX_LINE = 4094;

// The transformed password of the first line for client and instance;
// empty when the file cannot be read or holds no such line.
std::string lookupPassword(const std::string& path, const std::string& client, const std::string& instance,
                           unsigned char mask);

} // namespace PasswordFile
