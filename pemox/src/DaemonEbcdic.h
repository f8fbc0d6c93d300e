// The daemon's own pair of code tables for the text fields of frames, and
// the byte helpers around them. They are not inverses of each other and
// differ from the shared pair of the emulator: the library managers and the
// trace formatter rely on these values.
#pragma once

#include <cstddef>

extern const unsigned char AsciiToEbcdicPrintable[256];
extern const unsigned char EbcdicToAsciiPrintable[256];

// Translate n bytes; source and destination may be the same buffer.
void AsciiToEbcdicCopy(const void* source, void* destination, std::size_t n);
void EbcdicToAsciiCopy(const void* source, void* destination, std::size_t n);
// Translates a NUL-terminated string in place.
void EbcdicToAsciiString(char* text);
// Every character that is not printable becomes '.'.
void MaskUnprintable(char* text);
// From the first NUL within width up to width, every byte becomes a blank; a
// field without NUL within width stays as it is.
void BlankPad(char* field, std::size_t width);
