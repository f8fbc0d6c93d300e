#include "LibraryListener.h"

#include "CodeTables.h"
#include "SyslogError.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "io";

void setOption(DaemonState& state, int fd, int level, int name, const void* value, socklen_t size,
               const char* optionName)
{
    if (setsockopt(fd, level, name, value, size) != 0) {
        const std::string reason = ErrnoText(errno);
        SyslogErrorf("Error on setsockopt AF_INET %s call: %s", optionName, reason.c_str());
        QTRACE(state.trace, state.qotrd, "ERROR on setsockopt AF_INET %s call, %s", optionName, reason.c_str());
    }
}

// One try: the descriptor, or -1 with errno; the texts of the first and the
// last try differ.
int tryListener(DaemonState& state, std::uint16_t port, int attempt)
{
    const bool first = attempt == 1;
    const bool last = attempt == LISTENER_TRIES;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        const std::string reason = ErrnoText(error);
        if (first) {
            QTRACE(state.trace, state.qotrd, "ERROR AF_INET socket call failed retrying, %s", reason.c_str());
        }
        if (last) {
            SyslogErrorf("Error on AF_INET socket call: %s, retry %d", reason.c_str(), attempt);
            QTRACE(state.trace, state.qotrd, "ERROR AF_INET socket call failed, %s, retry %d", reason.c_str(), attempt);
        }
        sleep(LISTENER_RETRY_PAUSE_S);
        errno = error;
        return -1;
    }
    const int on = 1;
    setOption(state, fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on, "SO_REUSEADDR");
    setOption(state, fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on, "SO_KEEPALIVE");
    const linger lingerOn{1, 10};
    setOption(state, fd, SOL_SOCKET, SO_LINGER, &lingerOn, sizeof lingerOn, "SO_LINGER");

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        const std::string reason = ErrnoText(error);
        if (first) {
            QTRACE(state.trace, state.qotrd, "ERROR AF_INET bind call failed retrying, %s", reason.c_str());
        }
        if (last) {
            SyslogErrorf("Error AF_INET bind call: %s, retry %d", reason.c_str(), attempt);
            QTRACE(state.trace, state.qotrd, "ERROR AF_INET bind call failed, %s, retry %d", reason.c_str(), attempt);
        }
        close(fd);
        sleep(LISTENER_RETRY_PAUSE_S);
        errno = error;
        return -1;
    }
    if (listen(fd, LISTEN_BACKLOG) != 0) {
        const int error = errno;
        const std::string reason = ErrnoText(error);
        if (first) {
            QTRACE(state.trace, state.qotrd, "ERROR AF_INET listen call failed retrying, %s", reason.c_str());
        }
        if (last) {
            SyslogErrorf("Error on AF_INET listen call: %s, retry %d", reason.c_str(), attempt);
            QTRACE(state.trace, state.qotrd, "ERROR AF_INET listen call failed, %s, retry %d", reason.c_str(), attempt);
        }
        close(fd);
        errno = error;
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

void ServeLibraryListener(DaemonState& state)
{
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int fd = accept4(state.libraryListener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    if (fd < 0) {
        QTRACE(state.trace, state.qotrd, "ERROR on library accept call: %s", ErrnoText(errno).c_str());
        return;
    }
    // Messages from libraries are taken in with the library link; until
    // then a connection is closed at once, so the sender is not left waiting.
    char peerText[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
    QTRACE(state.trace, state.qotrd, "Library connection from %s closed: no library link to receive it", peerText);
    close(fd);
}
