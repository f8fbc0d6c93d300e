// The fields of the frames that carry one library order, by name: the
// order block of a library order (0x31), the outcome of an initial
// response (0x41) and the completion of a completion message (0x20 to
// 0x23), for a person reading a host's exchange with the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line per frame of those types, beginning with two blanks and ending
// in a line feed; empty for frames of other types. A frame too short for
// its fields says so instead.
std::string decodeFields(const std::vector<std::uint8_t>& frame);

// What an initial response's ERA code tells the host, in words.
const char* eraMeaning(std::uint8_t era);
