/*
 * Runs a single-threaded exchange of frames over short-lived TCP connections. Accepted connections
 * sit in one list while their bytes arrive; a completed frame moves to a queue, its connection is
 * closed, and receiveRequest hands the queue out one frame per call. Listener, list, queue and
 * port are static or file-wide, so all Communicator objects share them. createServerSocket must
 * succeed before receiveRequest can wait, while sendResponse needs no listener and opens a
 * connection of its own for each answer.
 */
#include "Communicator.h"

#include "Deadline.h"
#include "zuldService.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

int Communicator::serverSocket = -1;

namespace {

// Read when a listener is created and again for each answer. Changing it later redirects answers
// at once, while a listener already bound keeps its old port.
int lmPort = Communicator::DEFAULT_PORT;
std::string listenAddress;

using Clock = std::chrono::steady_clock;

// Errors of one incoming connection rather than of the listener: accept
// failing this way leaves the listener usable.
bool isConnectionError(int err)
{
    switch (err) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case EAGAIN:
    case EPERM:
        return true;
    default:
        return false;
    }
}

// A connection accepted on the LM port whose frame is still arriving.
struct Incoming {
    // The descriptor belongs to this entry until readReady or closeServerSocket closes it; erasing
    // the entry alone would leak it.
    int fd;
    char host[INET_ADDRSTRLEN];
    int port;
    Clock::time_point deadline;
    std::vector<byte> bytes;
    std::size_t received;
    // False while only the count field is being read; true once that field is complete and bytes
    // has been sized to the whole frame.
    bool counted;
};

struct Received {
    std::vector<byte> bytes;
    std::string host;
    int port;
};

// Connections are read side by side, each against its own deadline, so a
// peer that stalls costs the others nothing; their frames wait here, in the
// order they were completed, until the loop takes them one at a time.
std::list<Incoming> reading;
std::deque<Received> received;

// The length compared here includes the count field itself, since that is copied to the caller
// along with the rest.
bool fits(std::size_t length, std::size_t capacity)
{
    if (length <= capacity) {
        return true;
    }
    Trace::getInstance()->write("receiveRequest:error: got %d bytes but bufsize is only %d bytes",
                                static_cast<int>(length), static_cast<int>(capacity));
    return false;
}

// MORE keeps the connection in the list; WHOLE and DROPPED both end it, but only WHOLE puts its
// bytes into the queue.
enum class Progress { MORE, WHOLE, DROPPED };

// Reads what a connection that poll found ready holds, up to its whole
// frame, so that a frame already in the socket is not dropped at the
// deadline for want of a second read; DROPPED (traced) when the peer closed
// early, a read failed or the frame does not fit.
Progress readSome(Incoming& c, std::size_t capacity)
{
    for (;;) {
        // Reading goes in two stages: first the count field alone, then the rest of the frame it
        // announces. Each read asks only for what is missing from the current stage, so it never
        // runs past the end of the frame.
        const std::size_t expected = c.counted ? c.bytes.size() : LmFrame::NUM_BYTES_SIZE;
        if (c.bytes.size() < expected) {
            c.bytes.resize(expected);
        }
        const ssize_t n = read(c.fd, c.bytes.data() + c.received, expected - c.received);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // The socket is empty for now. What has arrived stays in bytes and received, and the next
        // call continues from there.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Progress::MORE;
        }
        if (n <= 0) {
            Trace::getInstance()->write("receiveRequest:error while reading reading data:%d:%s", static_cast<int>(n),
                                        n == 0 ? "connection closed by peer" : std::strerror(errno));
            return Progress::DROPPED;
        }
        c.received += static_cast<std::size_t>(n);
        if (!c.counted && c.received == LmFrame::NUM_BYTES_SIZE) {
            c.counted = true;
            // The count leaves out its own two bytes: a count of 1056 makes a frame of 1058. A
            // count of 0 makes a frame of two bytes, which is whole at once. The size is checked
            // before the buffer grows, so a peer cannot make it exceed the caller's capacity.
            const std::size_t length =
                LmFrame::readBigEndian(c.bytes.data() + LmFrame::NUM_BYTES, LmFrame::NUM_BYTES_SIZE) +
                LmFrame::NUM_BYTES_SIZE;
            if (!fits(length, capacity)) {
                return Progress::DROPPED;
            }
            c.bytes.resize(length);
        }
        if (c.counted && c.received == c.bytes.size()) {
            return Progress::WHOLE;
        }
    }
}

// Takes every connection the listener holds, up to MAX_READING at once;
// false (traced, errno kept) on an error of the listener itself.
bool acceptWaiting(int listener)
{
    while (reading.size() < Communicator::MAX_READING) {
        struct sockaddr_in peer;
        socklen_t peerLength = sizeof peer;
        // Neither flag is inherited from the listener on Linux, so both are set here. Without
        // SOCK_NONBLOCK, readSome would block on a slow peer and hold up all the others.
        int fd =
            accept4(listener, reinterpret_cast<struct sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int err = errno;
            if (err == EAGAIN || err == EWOULDBLOCK) {
                return true;
            }
            Trace::getInstance()->write("receiveRequest:accept failed on socket:%s", std::strerror(err));
            // Tracing may change errno, and receiveRequest returns it negated when this function
            // yields false.
            errno = err;
            // Out of descriptors is a matter of the connections, not of the
            // listener: those being read free theirs within the frame limit.
            return isConnectionError(err) || err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM;
        }
        struct sockaddr_in named;
        socklen_t namedLength = sizeof named;
        // When this lookup fails, the address that accept4 filled in is used instead.
        if (getpeername(fd, reinterpret_cast<struct sockaddr*>(&named), &namedLength) == 0) {
            peer = named;
        } else {
            Trace::getInstance()->write("receiveRequest:cannot get remote dest addr:%s", std::strerror(errno));
        }
        Incoming c{fd,
                   "",
                   ntohs(peer.sin_port),
                   Clock::now() + std::chrono::milliseconds(Communicator::FRAME_TIMEOUT_MS),
                   {},
                   0,
                   false};
        inet_ntop(AF_INET, &peer.sin_addr, c.host, sizeof c.host);
        Trace::getInstance()->write("receiveRequest:got connection from %s:%d", c.host, c.port);
        reading.push_back(std::move(c));
    }
    return true;
}

// Reads every connection poll found ready (ready[i] belongs to the i-th of
// `reading`), then drops those past their deadline.
void readReady(const std::vector<struct pollfd>& ready, std::size_t capacity)
{
    std::size_t i = 0;
    // Taken once for the whole pass. Data is read before the deadline is checked, so a frame
    // completed in this pass counts even if its time has just run out.
    const Clock::time_point now = Clock::now();
    // The index advances with each step, also when an entry is erased, because ready still
    // describes the list as it was before the pass.
    for (auto c = reading.begin(); c != reading.end(); ++i) {
        Progress progress = Progress::MORE;
        if (i < ready.size() && ready[i].revents != 0) {
            progress = readSome(*c, capacity);
        }
        if (progress == Progress::MORE && now >= c->deadline) {
            Trace::getInstance()->write(
                "receiveRequest:timeout: %s:%d sent %zu of %zu bytes within %d ms", c->host, c->port, c->received,
                c->counted ? c->bytes.size() : std::size_t(LmFrame::NUM_BYTES_SIZE), Communicator::FRAME_TIMEOUT_MS);
            progress = Progress::DROPPED;
        }
        if (progress == Progress::MORE) {
            ++c;
            continue;
        }
        close(c->fd);
        if (progress == Progress::WHOLE) {
            received.push_back(Received{std::move(c->bytes), c->host, c->port});
        }
        c = reading.erase(c);
    }
}

} // namespace

bool Communicator::setPort(int port)
{
    if (port < 1 || port > 65535) {
        return false;
    }
    lmPort = port;
    return true;
}

int Communicator::getPort()
{
    return lmPort;
}

void Communicator::setListenAddress(const char* address)
{
    listenAddress = address == nullptr ? "" : address;
}

void Communicator::closeServerSocket()
{
    // With the descriptor back at -1, receiveRequest answers -EBADF instead of polling a closed
    // number that the system may have given to something else.
    if (serverSocket >= 0) {
        close(serverSocket);
        serverSocket = -1;
    }
    // Connections still being read and frames completed but not yet handed out are discarded along
    // with the listener.
    for (const Incoming& c : reading) {
        close(c.fd);
    }
    reading.clear();
    received.clear();
}

int Communicator::createServerSocket(const char*)
{
    // The listener does not block because a connection poll reported can be gone before accept4
    // runs, and because acceptWaiting calls until EAGAIN tells it the queue is empty.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        int err = errno;
        Trace::getInstance()->write("createServerSocket:cannot create socket:%s", std::strerror(err));
        return -err;
    }
    int on = 1;
    // Lets a restarted process bind the port while old connections on it are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(lmPort));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    int err = 0;
    // An address that is not dotted IPv4 never reaches bind; it ends as EINVAL through the same
    // trace and cleanup as a failed bind.
    if (!listenAddress.empty() && inet_pton(AF_INET, listenAddress.c_str(), &addr.sin_addr) != 1) {
        err = EINVAL;
    } else if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        err = errno;
    }
    if (err != 0) {
        Trace::getInstance()->write("createServerSocket:cannot bind socket to port %d:%s", lmPort, std::strerror(err));
        close(fd);
        return -err;
    }
    if (listen(fd, LISTEN_BACKLOG) != 0) {
        err = errno;
        Trace::getInstance()->write("createServerSocket:cannot set listen mode on socket:%s", std::strerror(err));
        close(fd);
        return -err;
    }
    closeServerSocket();
    serverSocket = fd;
    return 1;
}

int Communicator::receiveRequest(byte* buffer, std::size_t& length, char* host, int& port, int timeout)
{
    // Seconds become milliseconds, and 0 or less becomes -1, which the other overload takes as no
    // limit.
    return receiveRequest(buffer, length, host, port, timeout > 0 ? timeout * 1000 : -1, -1);
}

int Communicator::receiveRequest(byte* buffer, std::size_t& length, char* host, int& port, int timeoutMs, int watched)
{
    if (serverSocket < 0) {
        Trace::getInstance()->write("receiveRequest:accept failed on socket:%s", std::strerror(EBADF));
        return -EBADF;
    }
    // length carries the capacity in and the frame size out, so the capacity is saved before it is
    // overwritten.
    const std::size_t capacity = length;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Queued frames go out before any polling. One pass can complete several, and the later
        // ones are then returned by the following calls without a wait.
        if (!received.empty()) {
            Received& frame = received.front();
            std::memset(buffer, 0, capacity);
            // The frame may have been read during an earlier call with a larger buffer, so it is
            // cut to this one.
            length = std::min(frame.bytes.size(), capacity);
            std::memcpy(buffer, frame.bytes.data(), length);
            std::snprintf(host, INET_ADDRSTRLEN, "%s", frame.host.c_str());
            port = frame.port;
            received.pop_front();
            return 1;
        }
        if (timeoutMs >= 0 && msLeft(deadline) == 0) {
            return 0;
        }

        std::vector<struct pollfd> ready;
        // poll sleeps until the nearest deadline, the caller's or a connection's. With 2000 ms
        // left for the caller and 300 ms for one connection it wakes after 300, drops that
        // connection and waits again.
        int wait = timeoutMs >= 0 ? msLeft(deadline) : -1;
        for (const Incoming& c : reading) {
            ready.push_back({c.fd, POLLIN, 0});
            const int left = msLeft(c.deadline);
            wait = wait < 0 ? left : std::min(wait, left);
        }
        // At the limit of connections read at once, new ones wait in the
        // kernel's queue until one of those being read is done.
        const bool listening = reading.size() < MAX_READING;
        if (listening) {
            ready.push_back({serverSocket, POLLIN, 0});
        }
        // The order of entries matters: connections in list order, then the listener, then the
        // watched descriptor. The code after poll finds the last two by taking them from the back.
        if (watched >= 0) {
            ready.push_back({watched, POLLIN, 0});
        }
        const int n = poll(ready.data(), ready.size(), wait);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) {
                continue;
            }
            Trace::getInstance()->write("receiveRequest:accept failed on socket:%s", std::strerror(err));
            return -err;
        }
        const bool watchedReady = watched >= 0 && ready.back().revents != 0;
        if (watched >= 0) {
            ready.pop_back();
        }
        if (listening && (ready.back().revents & POLLNVAL) != 0) {
            Trace::getInstance()->write("receiveRequest:accept failed on socket:%s", std::strerror(EBADF));
            return -EBADF;
        }
        // This must come before accepting. New connections are appended to the list, and the first
        // of them would otherwise be matched with the listener's entry in ready.
        readReady(ready, capacity);
        if (listening && ready.back().revents != 0 && !acceptWaiting(serverSocket)) {
            return -errno;
        }
        // A completed frame goes first: the loop then returns it with 1, and the watched
        // descriptor, if still readable, ends a later wait.
        if (watchedReady && received.empty()) {
            return 0;
        }
    }
}

int Communicator::sendResponse(const byte* frame, std::size_t& length, const char* host, int)
{
    const char* target = host == nullptr ? "" : host;
    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(lmPort));
    if (inet_pton(AF_INET, target, &addr.sin_addr) != 1) {
        Trace::getInstance()->write("sendResponse:cannot connect to %s:%s", target, std::strerror(EINVAL));
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        Trace::getInstance()->write("sendResponse:cannot create socket:%s", std::strerror(errno));
        return -1;
    }

    // Connect without blocking so that an unreachable host costs at most
    // SEND_TIMEOUT_MS, not the kernel's minutes of SYN retries.
    int err = 0;
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            // Connecting and sending each get their own SEND_TIMEOUT_MS, so an answer can take up
            // to twice that.
            const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(SEND_TIMEOUT_MS);
            struct pollfd p = {fd, POLLOUT, 0};
            int ready;
            while ((ready = poll(&p, 1, msLeft(deadline))) < 0 && errno == EINTR) {
            }
            socklen_t errLength = sizeof err;
            if (ready == 0) {
                err = ETIMEDOUT;
            } else if (ready < 0) {
                // A writable socket only means that the attempt has ended. SO_ERROR tells how, and
                // it replaces EINPROGRESS in err with 0 on success.
                err = errno;
            } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLength) != 0) {
                err = errno;
            }
        }
    }
    if (err != 0) {
        Trace::getInstance()->write("sendResponse:cannot connect to %s:%s", target, std::strerror(err));
        close(fd);
        return -1;
    }

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(SEND_TIMEOUT_MS);
    ssize_t sent;
    for (;;) {
        // MSG_NOSIGNAL turns a connection closed by the peer into EPIPE instead of a SIGPIPE that
        // would end the process.
        sent = send(fd, frame, length, MSG_NOSIGNAL);
        if (sent >= 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
        struct pollfd p = {fd, POLLOUT, 0};
        // Only a full socket buffer waits for room; after a signal the send is simply repeated.
        // The timeout is stored in errno so that the trace below reports it.
        if (errno == EAGAIN && poll(&p, 1, msLeft(deadline)) == 0) {
            errno = ETIMEDOUT;
            break;
        }
    }
    if (sent <= 0) {
        Trace::getInstance()->write("sendResponse:cannot send data to %s:%s", target,
                                    sent == 0 ? "nothing sent" : std::strerror(errno));
        close(fd);
        return -1;
    }
    close(fd);
    length = static_cast<std::size_t>(sent);
    return static_cast<int>(sent);
}
