/*
 * Opens the daemon's local stream socket for clients and accepts connections on it.
 * CreateClientListener settles the group first, then binds, sets rights and options, and listens;
 * a failing step goes through fail, which reports it and closes the descriptor.
 * ServeClientListener then takes one connection per call from state.clientListener and passes it
 * to ServeClientRequest.
 */
#include "ClientListener.h"

#include "ClientRequests.h"
#include "CodeTables.h"
#include "LibraryListener.h"
#include "SyslogError.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "qotrd";

// Clients mount, eject and pass commands through: only root and the socket
// group may connect.
constexpr mode_t SOCKET_MODE = 0660;
// The file is made 0600 by bind and widened to SOCKET_MODE only after it has
// its group, so it never has wider rights than its final ones.
constexpr mode_t BIND_UMASK = 0177;

// Every failure ends the start: syslog "<syslogStem>: <errno text>, Exiting"
// and trace "<traceStem><separator> <errno text>".
int fail(DaemonState& state, int fd, const char* syslogStem, const char* traceStem, const char* separator)
{
    // Saved first, because logging and close may change errno; it is put back at the end for the
    // caller.
    const int error = errno;
    const std::string reason = ErrnoText(error);
    SyslogErrorf("%s: %s, Exiting", syslogStem, reason.c_str());
    QTRACE(state.trace, state.qotrd, "%s%s %s", traceStem, separator, reason.c_str());
    if (fd >= 0) {
        close(fd);
    }
    errno = error;
    return -1;
}

} // namespace

// Chooses the group that may connect: the one named in ZULD_SOCKET_GROUP, or root's primary group
// when the variable is unset or empty. An unknown name gives EINVAL, with the name stored for the
// message and the group left unset.
int SocketGroup(gid_t* group, std::string* name)
{
    // secure_getenv ignores the variable when the process runs with raised privileges, such as
    // set-user-ID.
    const char* wanted = secure_getenv("ZULD_SOCKET_GROUP");
    if (wanted == nullptr || *wanted == '\0') {
        const passwd* root = getpwuid(0);
        *group = root != nullptr ? root->pw_gid : 0;
        // A group without an entry is still usable; its number then serves as the name.
        const ::group* entry = getgrgid(*group);
        *name = entry != nullptr ? entry->gr_name : std::to_string(*group);
        return 0;
    }
    const ::group* entry = getgrnam(wanted);
    if (entry == nullptr) {
        *name = wanted;
        return EINVAL;
    }
    *group = entry->gr_gid;
    *name = entry->gr_name;
    return 0;
}

// Returns the listening descriptor, which the caller then owns, or -1 with errno set. An unknown
// group stops the start before a socket exists.
int CreateClientListener(DaemonState& state)
{
    QTRACE(state.trace, state.qotrd, "Initializing client socket");
    gid_t group = 0;
    std::string groupName;
    if (SocketGroup(&group, &groupName) != 0) {
        SyslogErrorf("Unknown group %s for the client socket, Exiting", groupName.c_str());
        QTRACE(state.trace, state.qotrd, "ERROR unknown group %s for the client socket", groupName.c_str());
        errno = EINVAL;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return fail(state, fd, "Error on AF_UNIX name space socket call", "ERROR on AF_UNIX name space socket call",
                    ":");
    }
    QTRACE(state.trace, state.qotrd, "AF_UNIX socket call ok, fd %d", fd);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& path = state.paths.socket;
    // The comparison includes equality to leave room for the terminating zero: with a 108-byte
    // sun_path, 107 characters are the longest path accepted.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return fail(state, fd, "Error on AF_UNIX name space bind call", "ERROR on AF_UNIX name space bind call", ":");
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // A socket file left by an earlier run would make bind fail with EADDRINUSE. The result is
    // ignored because usually there may be no file.
    unlink(path.c_str());
    const mode_t previous = umask(BIND_UMASK);
    const int bound = bind(fd, reinterpret_cast<sockaddr*>(&address),
                           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size()));
    // The mask belongs to the whole process, so it is restored before the result of bind is looked
    // at, on failure too. umask leaves errno alone, so fail still reports the error of bind.
    umask(previous);
    if (bound != 0) {
        return fail(state, fd, "Error on AF_UNIX name space bind call", "ERROR on AF_UNIX name space bind call", ":");
    }
    // The group is set before the mode is widened; in the other order the file's first group could
    // connect for a moment.
    if (fchownat(AT_FDCWD, path.c_str(), geteuid(), group, AT_SYMLINK_NOFOLLOW) != 0 ||
        chmod(path.c_str(), SOCKET_MODE) != 0) {
        return fail(state, fd, "Error setting owner and mode of the AF_UNIX socket",
                    "ERROR setting owner and mode of the AF_UNIX socket", ":");
    }
    QTRACE(state.trace, state.qotrd, "AF_UNIX bind call ok, fd %d", fd);

    if (fcntl(fd, F_SETOWN, getpid()) != 0) {
        return fail(state, fd, "Error on F_SETOWN function", "ERROR on F_SETOWN function", ",");
    }
    QTRACE(state.trace, state.qotrd, "AF_UNIX F_SETOWN call ok, fd %d", fd);

    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
        return fail(state, fd, "Error on setsockopt AF_UNIX SO_KEEPALIVE call",
                    "ERROR on setsockopt AF_UNIX SO_KEEPALIVE call", ",");
    }
    QTRACE(state.trace, state.qotrd, "AF_UNIX SO_KEEPALIVE call ok, fd %d", fd);

    const linger lingerOn{1, 10};
    if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &lingerOn, sizeof lingerOn) != 0) {
        return fail(state, fd, "Error on setsockopt AF_UNIX SO_LINGER call",
                    "ERROR on setsockopt AF_UNIX SO_LINGER call", ",");
    }
    QTRACE(state.trace, state.qotrd, "AF_UNIX SO_LINGER call ok, fd %d", fd);

    if (listen(fd, LISTEN_BACKLOG) != 0) {
        return fail(state, fd, "Error on AF_UNIX name space listen call", "ERROR on AF_UNIX name space listen call",
                    ",");
    }
    QTRACE(state.trace, state.qotrd, "AF_UNIX listen call ok, fd %d", fd);
    return fd;
}

void ServeClientListener(DaemonState& state)
{
    // Close-on-exec is not inherited from the listening socket, so it is requested for each
    // connection.
    const int fd = accept4(state.clientListener, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is only traced and the listener stays open, so one lost connection does not
    // stop the daemon.
    if (fd < 0) {
        QTRACE(state.trace, state.qotrd, "ERROR on client accept call: %s", ErrnoText(errno).c_str());
        return;
    }
    ServeClientRequest(state, fd);
}
