#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Human-readable form of one library-manager frame: the header fields by
// name, the fields of an order's frames (FrameFields.h), then the body as
// hexadecimal with its EBCDIC text beside it.
std::string decodeFrame(const std::vector<std::uint8_t>& frame);
