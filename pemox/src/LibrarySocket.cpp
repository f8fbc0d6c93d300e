/*
 * Moves whole buffers over descriptors and delivers one frame per TCP connection to a library.
 * SendSocketCMD and SendPassthruCMD both rely on onePass, which tries each address once and writes
 * through WriteFD; they differ in what they do when no address accepts. The library's
 * currentAddress is shared by the passes, so each pass starts where the last one stopped. A failed
 * connect may be tried again, but a failed write ends the send, since part of the frame may
 * already have gone out.
 */
#include "LibrarySocket.h"

#include "CodeTables.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "io";

// 1: connected and written; 0: no address took the connection (*error is
// the errno of the first failed connect); -1: *error ended the send.
// who names the sender in the traces; traceTries: trace every connect try
// and its failure.
int onePass(DaemonState& state, Library& library, const std::uint8_t* data, std::uint16_t n, const char* who,
            bool traceTries, std::uint32_t hid, int* error)
{
    // The cast gives the %08X in the traces the unsigned argument it expects.
    const unsigned id = static_cast<unsigned>(hid);
    int firstConnectError = 0;
    // With two addresses and currentAddress 1, the tries go to 1 and then 0, and the index is back
    // at 1 when both have failed.
    for (int attempt = 0; attempt < library.addressCount; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            *error = errno;
            QTRACE(state.trace, library, "HID(%08X) %s: error on socket call to 6261 socket: %s", id, who,
                   ErrnoText(*error).c_str());
            return -1;
        }
        const sockaddr_in& address = library.addresses[library.currentAddress];
        if (traceTries) {
            const std::uint32_t ip = ntohl(address.sin_addr.s_addr);
            QTRACE(state.trace, library, "HID(%08X) %s: connecting to library at %d.%d.%d.%d port %d", id, who,
                   static_cast<int>(ip >> 24), static_cast<int>((ip >> 16) & 0xFF), static_cast<int>((ip >> 8) & 0xFF),
                   static_cast<int>(ip & 0xFF), ntohs(address.sin_port));
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // High byte first whatever the host's order: n = 300 is sent as 0x01, 0x2C. The count
            // covers the data only, not its own two bytes.
            const std::uint8_t count[2] = {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
            int result = WriteFD(fd, count, sizeof count);
            if (result == 0) {
                result = WriteFD(fd, data, n);
            }
            if (result != 0) {
                QTRACE(state.trace, library, "HID(%08X) %s: error writing to 6261 socket: %s", id, who,
                       ErrnoText(result).c_str());
            }
            // The connection is closed after a good write too; no answer is read on it.
            // currentAddress stays put, so the next send begins with the address that just
            // accepted.
            close(fd);
            *error = result;
            return result == 0 ? 1 : -1;
        }
        // Saved at once, because the trace and close calls below may change errno.
        const int connectError = errno;
        if (firstConnectError == 0) {
            firstConnectError = connectError;
        }
        if (traceTries) {
            QTRACE(state.trace, library, "HID(%08X) %s: error on connect call: %s", id, who,
                   ErrnoText(connectError).c_str());
        }
        // A new socket is opened for each try, so the failed one has to be closed here or its
        // descriptor would leak on every address.
        close(fd);
        library.currentAddress = static_cast<std::uint8_t>((library.currentAddress + 1) % library.addressCount);
        if (library.addressCount > 1) {
            QTRACE(state.trace, library, "HID(%08X) %s: retrying connect on alternate address", id, who);
        }
    }
    *error = firstConnectError;
    return 0;
}

} // namespace

int ReadFD(DaemonState& state, Library& target, int fd, void* buffer, std::size_t n)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = read(fd, bytes + done, n - done);
        if (got < 0 && errno == EINTR) {
            // A read interrupted by a signal moved no bytes, so it is repeated with done
            // unchanged.
            continue;
        }
        if (got == 0) {
            QTRACE(state.trace, target, "ReadFD ERROR reading fd %d: EOF detected, remaining %d", fd,
                   static_cast<int>(n - done));
            return EIO;
        }
        if (got < 0) {
            const int error = errno;
            QTRACE(state.trace, target, "ReadFD ERROR reading fd %d: %s", fd, ErrnoText(error).c_str());
            return error;
        }
        // A stream may deliver less than was asked: for n = 10, a first read of 4 leaves done at 4
        // and the next asks for 6.
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

int WriteFD(int fd, const void* buffer, std::size_t n)
{
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    // Counts busy tries over the whole call and is not reset by progress, so one buffer waits at
    // most three pauses before the fourth busy result is returned as the error.
    int busyTries = 0;
    while (done < n) {
        const ssize_t put = write(fd, bytes + done, n - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A full non-blocking serial line is as busy as a busy device.
        if (put < 0 && (errno == EBUSY || errno == EAGAIN) && busyTries < BUSY_TRIES) {
            ++busyTries;
            sleep(BUSY_PAUSE_S);
            continue;
        }
        if (put < 0) {
            return errno;
        }
        if (put == 0) {
            return EIO;
        }
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

int SendSocketCMD(DaemonState& state, Library& library, const std::uint8_t* data, std::uint16_t n, bool initRequest,
                  std::uint32_t hid)
{
    const unsigned id = static_cast<unsigned>(hid);
    // Without this test onePass would loop zero times and return 0 with error 0; this function
    // would then go on to retry, with nothing to connect to.
    if (library.addressCount == 0) {
        return EDESTADDRREQ;
    }
    int error = 0;
    for (int pass = 1;; ++pass) {
        // Only the first pass traces each connect try, which keeps an endless init request from
        // filling the trace.
        const int result = onePass(state, library, data, n, "SendSocketCMD", pass == 1, hid, &error);
        if (result != 0) {
            return result > 0 ? 0 : error;
        }
        if (pass == 1) {
            QTRACE(state.trace, library, "HID(%08X) SendSocketCMD: retrying error on connect call to 6261 socket", id);
        }
        // For other requests the third failed pass returns at once, and no pause separates the
        // passes.
        if (initRequest) {
            // The library manager may come up at any time: an init request
            // keeps trying.
            sleep(INIT_PASS_PAUSE_S);
        } else if (pass >= CONNECT_PASSES) {
            QTRACE(state.trace, library, "HID(%08X) SendSocketCMD: max retries on connect call to 6261 socket: %s", id,
                   ErrnoText(error).c_str());
            return error;
        }
    }
}

int SendPassthruCMD(DaemonState& state, Library& library, const std::uint8_t* data, std::uint16_t n, std::uint32_t hid)
{
    if (library.addressCount == 0) {
        return EDESTADDRREQ;
    }
    int error = 0;
    const int result = onePass(state, library, data, n, "SendPassthru", true, hid, &error);
    // A result of 0 is a failure here, not success: no address accepted, and error holds the first
    // connect's errno.
    return result > 0 ? 0 : error;
}
