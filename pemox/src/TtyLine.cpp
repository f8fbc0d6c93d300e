/*
 * Prepares raw serial settings in a termios structure, which the caller still has to apply to the
 * line, and reads single bytes with poll limiting each wait. DrainTty ends as soon as ReadTtyByte
 * returns -1.
 */
#include "TtyLine.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

void ApplyLibraryLineSettings(termios& attributes)
{
    attributes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC |
                                                 IXON | IXOFF | IMAXBEL);
    attributes.c_oflag &= ~static_cast<tcflag_t>(OPOST | OLCUC | ONLCR | OCRNL | ONOCR | ONLRET | OFILL | OFDEL);
    attributes.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | HUPCL | CSIZE);
    // CSIZE masks all the size bits, so it is cleared before CS8 goes in.
    attributes.c_cflag |= CS8 | CREAD | CLOCAL;
    attributes.c_lflag &=
        ~static_cast<tcflag_t>(ISIG | ICANON | XCASE | ECHO | ECHOE | ECHOK | ECHONL | PENDIN | IEXTEN);
    attributes.c_lflag |= NOFLSH;
    attributes.c_cc[VMIN] = 1;
    attributes.c_cc[VTIME] = 0;
}

int ReadTtyByte(int fd, unsigned char* byte)
{
    pollfd wait{fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&wait, 1, TTY_BYTE_WAIT_MS);
        // A signal restarts the wait with the full time.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return -1;
        }
        const ssize_t got = read(fd, byte, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // A read of 0 bytes, the end of the file, counts as a failure.
        return got == 1 ? 1 : -1;
    }
}

void DrainTty(int fd)
{
    // A line that never falls silent must not hold the start-up for ever.
    unsigned char discarded;
    for (int count = 0; count < TTY_DRAIN_MAX_BYTES && ReadTtyByte(fd, &discarded) == 1; ++count) {
    }
}
