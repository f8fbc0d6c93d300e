/*
 * Opens the TCP port on which libraries call the daemon and serves one call at a time.
 * CreateLibraryListener repeats tryListener until a descriptor is ready or the tries run out.
 * ServeLibraryListener accepts a connection, finds the library by the peer's address and lets
 * receiveOn read one message: a two-byte count, then that many bytes. A loop-back message is
 * echoed by a forked child, another goes to ReceiveLibraryMessage. Serving blocks its caller, so
 * the waits for data have a time limit.
 */
#include "LibraryListener.h"

#include "CodeTables.h"
#include "LibraryMessages.h"
#include "LibraryQueue.h"
#include "LibrarySocket.h"
#include "LmFrame.h"
#include "MessageHeader.h"
#include "SyslogError.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "io";

// A refused option is reported and nothing more: the listener is still opened, without that
// option.
void setOption(DaemonState& state, int fd, int level, int name, const void* value, socklen_t size,
               const char* optionName)
{
    if (setsockopt(fd, level, name, value, size) != 0) {
        const std::string reason = ErrnoText(errno);
        SyslogErrorf("Error on setsockopt AF_INET %s call: %s", optionName, reason.c_str());
        QTRACE(state.trace, state.qotrd, "ERROR on setsockopt AF_INET %s call, %s", optionName, reason.c_str());
    }
}

// A failed call of a try: the first try says it retries, the last one
// gives up; both with the call's errno text. syslogStem differs per call.
void reportFailure(DaemonState& state, int attempt, const char* call, const char* syslogStem, int error)
{
    const std::string reason = ErrnoText(error);
    if (attempt == 1) {
        QTRACE(state.trace, state.qotrd, "ERROR AF_INET %s call failed retrying, %s", call, reason.c_str());
    }
    if (attempt == LISTENER_TRIES) {
        SyslogErrorf("%s: %s, retry %d", syslogStem, reason.c_str(), attempt);
        QTRACE(state.trace, state.qotrd, "ERROR AF_INET %s call failed, %s, retry %d", call, reason.c_str(), attempt);
    }
    // The reporting calls above may change errno, and CreateLibraryListener passes the last try's
    // value on to its caller.
    errno = error;
}

// One try: the descriptor, or -1 with errno.
int tryListener(DaemonState& state, std::uint16_t port, int attempt)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        reportFailure(state, attempt, "socket", "Error on AF_INET socket call", errno);
        sleep(LISTENER_RETRY_PAUSE_S);
        return -1;
    }
    const int on = 1;
    // Must come before bind, which is where address reuse is decided; without it a restarted
    // daemon can be refused the port while old connections linger.
    setOption(state, fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on, "SO_REUSEADDR");
    setOption(state, fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on, "SO_KEEPALIVE");
    // Linger on, for at most 10 seconds: a close waits that long for unsent data.
    const linger lingerOn{1, 10};
    setOption(state, fd, SOL_SOCKET, SO_LINGER, &lingerOn, sizeof lingerOn, "SO_LINGER");

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        close(fd);
        reportFailure(state, attempt, "bind", "Error AF_INET bind call", error);
        // With 256 tries and 2 seconds after each failed bind, a port that stays taken holds the
        // caller for up to 512 seconds.
        sleep(LISTENER_RETRY_PAUSE_S);
        return -1;
    }
    // A failed listen is tried again at once.
    if (listen(fd, LISTEN_BACKLOG) != 0) {
        const int error = errno;
        close(fd);
        reportFailure(state, attempt, "listen", "Error on AF_INET listen call", error);
        return -1;
    }
    return fd;
}

} // namespace

int CreateLibraryListener(DaemonState& state, std::uint16_t port)
{
    for (int attempt = 1; attempt <= LISTENER_TRIES; ++attempt) {
        const int fd = tryListener(state, port, attempt);
        if (fd >= 0) {
            return fd;
        }
    }
    const int error = errno;
    SyslogError("Error unable to establish a library connection, exiting");
    QTRACE(state.trace, state.qotrd, "ERROR unable to establish a library connection, exiting");
    errno = error;
    return -1;
}

namespace {

constexpr int ACCEPT_TRIES = 36;
constexpr int DATA_WAIT_MS = 30000;
constexpr std::uint8_t MSG_LOOP_BACK = 0x4C;
constexpr std::uint16_t HEADER_BYTES = 18;

// Matches on the address alone, since the peer's port changes from call to call. Libraries on a
// serial line have no address to compare. If two libraries list the same address, the first in the
// list gets the message; slot is written only on a match.
Library* libraryAt(DaemonState& state, const in_addr& peer, int* slot)
{
    for (Library* library = state.libraries; library != nullptr; library = library->next) {
        if (library->tty) {
            continue;
        }
        for (int i = 0; i < library->addressCount; ++i) {
            if (library->addresses[i].sin_addr.s_addr == peer.s_addr) {
                *slot = i;
                return library;
            }
        }
    }
    return nullptr;
}

void traceBoth(DaemonState& state, Library& library, const std::string& text)
{
    SyslogError(text.c_str());
    QTRACE(state.trace, state.qotrd, "%s", text.c_str());
    QTRACE(state.trace, library, "%s", text.c_str());
}

// The loop-back answer goes by a child of its own, outside the library's
// lock, so a frame in flight and its sender stay as they are.
void sendLoopBack(DaemonState& state, Library& library, const std::uint8_t* data, std::uint16_t n)
{
    // Taken before the fork, so that the child gets the daemon's process id and not its own.
    const pid_t daemon = getpid();
    const pid_t child = fork();
    if (child < 0) {
        QTRACE(state.trace, library, "Error forking child to write to 6261 socket: %s", ErrnoText(errno).c_str());
        return;
    }
    if (child == 0) {
        BecomeSender(daemon);
        // _exit keeps the child from running the daemon's exit handlers or writing out stdio
        // buffers it inherited. The parent has already gone on and does not wait for the result.
        _exit(SendSocketCMD(state, library, data, n, false, PLACEHOLDER_ID));
    }
}

// The accepted connection carries one message; it is closed (fd = -1)
// before the message is handled, else the caller closes it.
void receiveOn(DaemonState& state, Library& library, int& fd)
{
    pollfd ready{fd, POLLIN, 0};
    const int waited = poll(&ready, 1, DATA_WAIT_MS);
    char text[200];
    if (waited < 0) {
        std::snprintf(text, sizeof text, "Error polling for read data after accept on library %s: %s", library.name,
                      ErrnoText(errno).c_str());
        traceBoth(state, library, text);
        return;
    }
    if (waited == 0) {
        std::snprintf(text, sizeof text, "Timeout polling for read data after accept on library %s", library.name);
        traceBoth(state, library, text);
        return;
    }
    // An error or hang-up can wake poll with no data to read.
    if (!(ready.revents & POLLIN)) {
        std::snprintf(text, sizeof text, "Unexpected poll event for read data after accept on library %s: %x",
                      library.name, static_cast<unsigned>(ready.revents));
        traceBoth(state, library, text);
        return;
    }
    // The rest of the message must follow within the same time: a stalled
    // peer cannot hold the loop.
    const timeval limit{DATA_WAIT_MS / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

    std::uint8_t buffer[RECEIVE_BUFFER] = {};
    if (const int error = ReadFD(state, library, fd, buffer, 2)) {
        SyslogErrorf("Error reading length from socket: %s", ErrnoText(error).c_str());
        QTRACE(state.trace, library, "ERROR reading length from socket: %s", ErrnoText(error).c_str());
        return;
    }
    // The count is big-endian and leaves out its own two bytes: 0x00 0x34 gives 52 bytes to read
    // and a frame of 54.
    const std::uint16_t numBytes = static_cast<std::uint16_t>((buffer[0] << 8) | buffer[1]);
    // The upper bound leaves room for the two count bytes, so the read below ends inside the
    // buffer.
    if (numBytes < HEADER_BYTES || numBytes > RECEIVE_BUFFER - 2) {
        SyslogErrorf("Message length %d from library %s refused", numBytes, library.name);
        QTRACE(state.trace, library, "ERROR message length %d from library %s refused", numBytes, library.name);
        return;
    }
    // Read in behind the count, because the LmFrame positions are taken from the start of the
    // whole frame.
    if (const int error = ReadFD(state, library, fd, buffer + 2, numBytes)) {
        SyslogErrorf("Error reading message from socket: %s", ErrnoText(error).c_str());
        QTRACE(state.trace, library, "ERROR reading message from socket: %s", ErrnoText(error).c_str());
        return;
    }
    // Closed before the fork below, so the loop-back child does not hold the connection open. The
    // -1 tells ServeLibraryListener that there is nothing left to close.
    close(fd);
    fd = -1;
    const std::size_t length = numBytes + 2u;
    state.trace.TraceMessage(library, buffer, length, true, "(INLIB) ");
    if (buffer[LmFrame::TYPE] == MSG_LOOP_BACK) {
        QTRACE(state.trace, library, "Sending loop back message to LM");
        state.trace.TraceMessage(library, buffer, length, true, "(OUTLIB)");
        // The count is passed as a number, so the data starts after it.
        sendLoopBack(state, library, buffer + 2, numBytes);
        return;
    }
    ReceiveLibraryMessage(state, library, buffer, length);
}

} // namespace

void ServeLibraryListener(DaemonState& state)
{
    sockaddr_in peer{};
    int fd = -1;
    for (int attempt = 1; attempt <= ACCEPT_TRIES && fd < 0; ++attempt) {
        // Set anew for each try, because accept4 writes the actual size back.
        socklen_t size = sizeof peer;
        fd = accept4(state.libraryListener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
        if (fd < 0 && attempt == 1) {
            SyslogError("Invalid Library accept file descriptor, retrying");
            QTRACE(state.trace, state.qotrd, "Retrying, library accept failed: %s", ErrnoText(errno).c_str());
        }
    }
    if (fd < 0) {
        SyslogError("Invalid Library accept file descriptor");
        QTRACE(state.trace, state.qotrd, "ERROR accept failed: %s", ErrnoText(errno).c_str());
        state.exitFlag = true;
        // EIO stands in for an errno of 0, so the daemon cannot leave with a success status here.
        state.exitStatus = errno != 0 ? errno : EIO;
        return;
    }
    const std::uint32_t ip = ntohl(peer.sin_addr.s_addr);
    int slot = 0;
    Library* library = libraryAt(state, peer.sin_addr, &slot);
    if (library == nullptr) {
        QTRACE(state.trace, state.qotrd, "No Library configured for library at %d.%d.%d.%d", static_cast<int>(ip >> 24),
               static_cast<int>((ip >> 16) & 0xFF), static_cast<int>((ip >> 8) & 0xFF), static_cast<int>(ip & 0xFF));
        close(fd);
        return;
    }
    // Follows the library to whichever of its addresses it called from last.
    library->currentAddress = static_cast<std::uint8_t>(slot);
    QTRACE(state.trace, *library, "Message from library ip address %d.%d.%d.%d", static_cast<int>(ip >> 24),
           static_cast<int>((ip >> 16) & 0xFF), static_cast<int>((ip >> 8) & 0xFF), static_cast<int>(ip & 0xFF));
    // Cleared by the connection itself, even if no valid message follows.
    library->initialising = 0;
    receiveOn(state, *library, fd);
    if (fd >= 0) {
        close(fd);
    }
}
