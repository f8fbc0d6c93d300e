// The one pair of code tables between ASCII and the EBCDIC of frame text
// fields and tape labels. Both are part of those formats byte for byte, and
// each is the exact inverse of the other, so any byte survives a round trip.
#pragma once

// Indexed by the ASCII byte (the upper half 0x80-0xFF included).
extern const unsigned char AsciiToEbcdic[256];
// Indexed by the EBCDIC byte.
extern const unsigned char EbcdicToAscii[256];
