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
        close(fd);
        reportFailure(state, attempt, "bind", "Error AF_INET bind call", error);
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
