// The serial line of a tty library: its settings and the reading of single
// bytes with a time limit.
#pragma once

#include <termios.h>

constexpr int TTY_BYTE_WAIT_MS = 3000;
constexpr int TTY_DRAIN_MAX_BYTES = 65536;

// The line settings of a library link, from the line's current attributes:
// 8 data bits, one stop bit, no parity, raw bytes, no flow control; the
// speed stays as it is.
void ApplyLibraryLineSettings(termios& attributes);
// 1 with *byte read, or -1 when no byte came within 3 s or the read failed.
int ReadTtyByte(int fd, unsigned char* byte);
// Reads and throws away until no byte comes for 3 s (at most
// TTY_DRAIN_MAX_BYTES bytes).
void DrainTty(int fd);
