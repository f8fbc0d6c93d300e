/*
 * Plays the library manager's side of the exchange over TCP. Each frame sent travels on a
 * connection of its own, from the host's address to the emulator at the same port number the host
 * listens on, and answers arrive as separate connections to the listener, each ended by the peer's
 * close. The order functions build on each other: orderBlock fills the block, orderRequest wraps
 * it in a body and frame puts the header before it. The host remembers the network namespace it
 * was made in, so that threads in another one can still send from it.
 */
#include "LmTestHost.h"

#include "Deadline.h"
#include "EbcdicTables.h"
#include "LmFrame.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <random>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Accepts dotted IPv4 addresses only; a host name throws, because nothing is resolved here. Port 0
// is allowed and leaves the choice to the kernel.
sockaddr_in inetAddress(const std::string& address, int port)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        throw std::system_error(EINVAL, std::generic_category(), "LmTestHost: not an IPv4 address: " + address);
    }
    return a;
}

constexpr const char* OWN_NAMESPACE = "/proc/thread-self/ns/net";

// Device and inode together identify a namespace behind its /proc entry. If either lookup fails
// the answer is false, which sends the caller down the path that switches.
bool sameFile(int fd, const char* path)
{
    struct stat a, b;
    return fstat(fd, &a) == 0 && stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

LmTestHost::Connection::~Connection()
{
    close();
}

// send may take only part of the bytes, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a connection closed by the peer into a false result; without it SIGPIPE would end the test
// program. An empty frame succeeds without a call.
bool LmTestHost::Connection::write(const Frame& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void LmTestHost::Connection::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        // Marks the descriptor as gone, so the destructor after an explicit close does not close a
        // number that may by then belong to another file.
        fd_ = -1;
    }
}

// The address is parsed before anything is opened, so a bad one throws with nothing to release.
// After that each failure closes by hand what is already open, because the destructor does not run
// for an object whose constructor threw.
LmTestHost::LmTestHost(const std::string& address, int port) : address_(address), port_(port)
{
    sockaddr_in a = inetAddress(address, port);
    namespace_ = ::open(OWN_NAMESPACE, O_RDONLY | O_CLOEXEC);
    if (namespace_ < 0) {
        throw std::system_error(errno, std::generic_category(), std::string("LmTestHost: ") + OWN_NAMESPACE);
    }
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        // Saved first, since the close calls may overwrite errno before the exception is built.
        int err = errno;
        ::close(namespace_);
        throw std::system_error(err, std::generic_category(), "LmTestHost: socket");
    }
    // Lets the bind succeed while connections of an earlier listener on this port are still in
    // TIME_WAIT.
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 16) != 0) {
        int err = errno;
        ::close(listener_);
        ::close(namespace_);
        throw std::system_error(err, std::generic_category(),
                                "LmTestHost: listen on " + address + ":" + std::to_string(port));
    }
}

LmTestHost::~LmTestHost()
{
    ::close(listener_);
    ::close(namespace_);
}

// A socket belongs for good to the namespace it was made in, so only its
// making needs the host's namespace; a thread already there (every test
// without namespaces) switches nothing and needs no privilege.
int LmTestHost::socketInOwnNamespace() const
{
    if (sameFile(namespace_, OWN_NAMESPACE)) {
        return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }
    // Opened before the switch, as it is the only way back to the thread's present namespace. If
    // it fails, setns is not tried and the thread stays where it was.
    int previous = ::open(OWN_NAMESPACE, O_RDONLY | O_CLOEXEC);
    if (previous < 0 || setns(namespace_, CLONE_NEWNET) != 0) {
        int err = errno;
        if (previous >= 0) {
            ::close(previous);
        }
        errno = err;
        return -1;
    }
    // Created while the thread is in the host's namespace. Its errno is kept aside because
    // switching back and closing may change it, and it is restored for the caller, who reports a
    // result of -1 through errno.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int err = errno;
    if (setns(previous, CLONE_NEWNET) != 0) {
        ::close(previous);
        throw std::system_error(errno, std::generic_category(), "LmTestHost: back to the thread's namespace");
    }
    ::close(previous);
    errno = err;
    return fd;
}

// Binds to the host's own address first, so the emulator sees the connection come from there and
// not from whatever address routing would pick.
LmTestHost::Connection LmTestHost::open(const std::string& emulator) const
{
    sockaddr_in own = inetAddress(address_, 0);
    sockaddr_in peer = inetAddress(emulator, port_);
    // The connection owns the descriptor from here on, so the throw below closes it. A value of -1
    // is harmless, as close ignores negative numbers.
    Connection c(socketInOwnNamespace());
    int fd = c.fd();
    // Leaving the source port to connect lets it choose by the whole address
    // pair; bind alone searches the port range past every port that earlier
    // frames' connections still hold in TIME_WAIT.
    int on = 1;
    if (fd >= 0) {
        setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    }
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        throw std::system_error(errno, std::generic_category(),
                                "LmTestHost: connect " + address_ + " to " + emulator + ":" + std::to_string(port_));
    }
    return c;
}

// With piece 0 the frame goes out in one write; otherwise it is cut up, so a receiver may get it
// in several reads. The optional lets the connection be made inside the try block and used after
// it, where a failed write simply gives false.
bool LmTestHost::send(const std::string& emulator, const Frame& frame, std::size_t piece) const
{
    std::optional<Connection> opened;
    try {
        opened.emplace(open(emulator));
    } catch (const std::system_error&) {
        // An emulator that is not listening yet refuses; callers try again.
        return false;
    }
    Connection& c = *opened;
    if (piece == 0) {
        return c.write(frame);
    }
    for (std::size_t at = 0; at < frame.size(); at += piece) {
        // The last piece is what remains: 25 bytes with a piece of 10 go out as 10, 10 and 5.
        std::size_t n = std::min(piece, frame.size() - at);
        if (!c.write(Frame(frame.begin() + static_cast<long>(at), frame.begin() + static_cast<long>(at + n)))) {
            return false;
        }
    }
    return true;
}

// Returns up to count answers, and fewer if the time runs out, so callers must check the size. One
// deadline covers all connections together. A connection closed without data counts as an empty
// answer, and one still open at the deadline is returned with the bytes that came so far.
std::vector<LmTestHost::Frame> LmTestHost::collect(std::size_t count, std::chrono::milliseconds bound)
{
    const Clock::time_point deadline = Clock::now() + bound;
    std::vector<Frame> answers;
    while (answers.size() < count) {
        pollfd p = {listener_, POLLIN, 0};
        int ready = poll(&p, 1, msLeft(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        Frame answer;
        // The peer's close marks the end of an answer, not the count in its header, so a frame
        // with a wrong count is still returned whole for the test to inspect.
        for (;;) {
            pollfd q = {fd, POLLIN, 0};
            if (poll(&q, 1, msLeft(deadline)) <= 0) {
                break;
            }
            std::uint8_t chunk[4096];
            ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0) {
                break;
            }
            answer.insert(answer.end(), chunk, chunk + n);
        }
        ::close(fd);
        answers.push_back(std::move(answer));
    }
    return answers;
}

LmTestHost::Frame LmTestHost::frame(std::uint8_t type, const Frame& body, std::uint8_t origin, std::uint8_t destination,
                                    std::uint32_t messageId, std::uint8_t drive, std::uint8_t requestPage)
{
    // The header is put together in a buffer of its own size, so that no
    // compiler has to prove the frame long enough for each field.
    std::array<std::uint8_t, LmFrame::BODY> head{};
    // The count leaves out its own field: it is the rest of the header plus the body, so a frame
    // without a body has BODY - NUM_BYTES_SIZE here.
    LmFrame::writeBigEndian(head.data() + LmFrame::NUM_BYTES, LmFrame::NUM_BYTES_SIZE,
                            static_cast<std::uint32_t>(LmFrame::BODY - LmFrame::NUM_BYTES_SIZE + body.size()));
    head[LmFrame::HEADER] = LmFrame::HEADER_BYTE;
    head[LmFrame::ORIGIN] = origin;
    head[LmFrame::DESTINATION] = destination;
    head[LmFrame::REQUEST_PAGE] = requestPage;
    head[LmFrame::TYPE] = type;
    head[LmFrame::DRIVE] = drive;
    LmFrame::writeBigEndian(head.data() + LmFrame::MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE, messageId);
    // Sized for header and body at once, so both copies stay within it.
    Frame f(LmFrame::BODY + body.size(), 0);
    std::copy(head.begin(), head.end(), f.begin());
    std::copy(body.begin(), body.end(), f.begin() + LmFrame::BODY);
    return f;
}

LmTestHost::Frame LmTestHost::orderBlock(std::uint8_t order, std::uint8_t flags, const std::string& volser,
                                         std::uint16_t target, std::uint16_t source, std::uint16_t altSource)
{
    namespace B = LmFrame::OrderBlock;
    Frame block(B::SIZE, 0);
    block[B::ORDER] = order;
    block[B::FLAGS] = flags;
    // A longer volser is cut at the field's size, and a shorter one leaves zero bytes behind it,
    // not EBCDIC blanks.
    for (std::size_t i = 0; i < B::VOLSER_SIZE && i < volser.size(); ++i) {
        // The cast keeps characters above 0x7F from becoming a negative index where char is
        // signed.
        block[B::VOLSER + i] = AsciiToEbcdic[static_cast<unsigned char>(volser[i])];
    }
    LmFrame::writeBigEndian(block.data() + B::TARGET_CATEGORY, B::CATEGORY_SIZE, target);
    LmFrame::writeBigEndian(block.data() + B::SOURCE_CATEGORY, B::CATEGORY_SIZE, source);
    LmFrame::writeBigEndian(block.data() + B::ALT_SOURCE_CATEGORY, B::CATEGORY_SIZE, altSource);
    return block;
}

LmTestHost::Frame LmTestHost::orderRequest(const Frame& block, std::uint8_t origin, std::uint8_t destination,
                                           std::uint32_t messageId, std::uint8_t drive, std::uint8_t channelAdapter)
{
    namespace R = LmFrame::OrderRequest;
    // A longer block would be copied past its place in the body. A shorter one is accepted, and
    // the rest of its field stays zero.
    if (block.size() > R::ORDER_BLOCK_SIZE) {
        throw std::invalid_argument("an order block holds " + std::to_string(R::ORDER_BLOCK_SIZE) + " bytes, not " +
                                    std::to_string(block.size()));
    }
    // The offsets in R count from the start of the frame, while this vector begins after the
    // header, so BODY is subtracted from each of them.
    Frame body(R::FRAME_SIZE - LmFrame::BODY, 0);
    body[R::CHANNEL_ADAPTER - LmFrame::BODY] = channelAdapter;
    std::copy(block.begin(), block.end(), body.begin() + (R::ORDER_BLOCK - LmFrame::BODY));
    return frame(R::TYPE, body, origin, destination, messageId, drive);
}

namespace {

// The first port the kernel hands out for binds to port 0 and for the source
// ports of connections; below it no other process of the machine takes a
// port behind a test's back.
int firstEphemeralPort()
{
    int low = 32768;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "re")) {
        // Only the first of the two numbers in the file is needed. If it cannot be read, the usual
        // Linux default of 32768 is used, as it is when the file cannot be opened.
        if (std::fscanf(f, "%d", &low) != 1) {
            low = 32768;
        }
        std::fclose(f);
    }
    return low;
}

// Binds and lets go again, so the answer holds for that moment only. With SO_REUSEADDR a port that
// merely has connections in TIME_WAIT counts as free, while one with a listener does not.
bool canBind(const std::string& address, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = inetAddress(address, port);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return bound;
}

} // namespace

int LmTestHost::freePort(const std::string& address)
{
    // A port picked by binding to port 0 is an ephemeral one, which any
    // other test's server or connection may take before the emulator binds
    // it. Ports below the ephemeral range are only ever taken by name, so a
    // random one that binds now stays free for the moment it is needed.
    constexpr int lowest = 10000;
    // On a machine whose ephemeral range starts at 10000 or lower there is nothing to choose from,
    // and the caller gets -1.
    const int high = firstEphemeralPort();
    if (high <= lowest) {
        return -1;
    }
    // A fresh seed in each call makes test processes running side by side unlikely to try the same
    // ports in the same order.
    std::random_device seed;
    std::minstd_rand pick(seed());
    // The distribution includes both ends, hence the - 1: with a range starting at 32768 it yields
    // 10000 to 32767.
    std::uniform_int_distribution<int> port(lowest, high - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int p = port(pick);
        if (canBind(address, p)) {
            return p;
        }
    }
    return -1;
}

// Writes two capitals or digits per byte without blanks, so 0x0A becomes "0A" and parseHex can
// read the result back. The buffer holds both characters and the terminating zero.
std::string LmTestHost::hex(const Frame& bytes)
{
    std::string text;
    char two[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        text += two;
    }
    return text;
}

// Blanks are skipped wherever they stand, even between the two digits of a byte. On false the
// output may already hold the bytes read before the bad character, so callers should not use it
// then. An empty text gives an empty frame and true.
bool LmTestHost::parseHex(const std::string& text, Frame& bytes)
{
    bytes.clear();
    int high = -1;
    for (char c : text) {
        if (c == ' ') {
            continue;
        }
        int v = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (v < 0) {
            return false;
        }
        // high holds the first digit of a pair, or -1 when none is pending. For "2F" it becomes 2,
        // and the next digit gives 2 * 16 + 15 = 47.
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    // A digit still waiting for its partner means an odd number of digits, which is refused.
    return high < 0;
}
