// Standard tape labels (VOL1, HDR1, HDR2; 80 bytes each, EBCDIC) written at
// the start of a scratch volume, followed by two filemarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TapeDevice;

namespace Label {

constexpr std::size_t RECORD = 80;
constexpr std::size_t LENGTH = 3 * RECORD;

// The three records in ASCII for the volume (its first 6 characters) and
// the UTC day of millis.
std::string build(const std::string& volume, std::int64_t millis);

} // namespace Label

// Translates in place through the shared ASCII-to-EBCDIC table.
void toEbcdic(unsigned char* buffer, std::size_t length);

// True when the label and the filemarks were written.
bool WriteLabel(TapeDevice& tape, const std::string& device, const std::string& volume, std::int64_t millis);
