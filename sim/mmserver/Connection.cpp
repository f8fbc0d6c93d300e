/*
 * Does the socket and raw-file I/O of one client connection. read() hands received bytes to the
 * framer, and write() sends from out_, where sent_ marks how far it has got. Both report an end or
 * a failure by their result and leave the closing of the socket to the destructor. After Data more
 * input may be waiting, and a paced chunk goes out only once nextChunkAt() has come.
 */
#include "Connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t readChunk = 64 * 1024;
// More than this in one go would let one busy client hold up the others.
constexpr std::size_t readShare = 1024 * 1024;

} // namespace

Connection::Connection(int fd, int number, const std::string& rawDir) : fd_(fd), number_(number)
{
    if (rawDir.empty())
        return;
    std::string path = rawDir + "/conn-" + std::to_string(number) + ".bin";
    // Failing to open costs only the recording: rawFd_ stays -1 and the connection works on.
    // O_APPEND keeps bytes already in the file, and O_NOFOLLOW refuses a symbolic link as the file
    // itself.
    rawFd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (rawFd_ < 0)
        std::fprintf(stderr, "mmserver: connection %d: cannot open %s: %s\n", number, path.c_str(),
                     std::strerror(errno));
}

Connection::~Connection()
{
    close(fd_);
    if (rawFd_ >= 0)
        close(rawFd_);
}

Connection::ReadResult Connection::read()
{
    char buffer[readChunk];
    std::size_t total = 0;
    // Tested before a chunk is received, so a call can pass the share by up to one byte less than
    // a chunk.
    while (total < readShare) {
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return ReadResult::Drained;
        if (n < 0) {
            std::fprintf(stderr, "mmserver: connection %d: recv: %s\n", number_, std::strerror(errno));
            return ReadResult::Failed;
        }
        if (n == 0)
            return ReadResult::PeerClosed;
        if (rawFd_ >= 0 && ::write(rawFd_, buffer, static_cast<std::size_t>(n)) != n)
            std::fprintf(stderr, "mmserver: connection %d: writing the raw file: %s\n", number_, std::strerror(errno));
        framer_.append(std::string_view(buffer, static_cast<std::size_t>(n)));
        total += static_cast<std::size_t>(n);
    }
    return ReadResult::Data;
}

bool Connection::write(bool split, Clock::time_point now)
{
    while (hasOutput()) {
        std::size_t length = out_.size() - sent_;
        if (split) {
            if (now < nextChunk_)
                return true;
            // Lengths run 1, 2, 3, 1 and so on as chunk_ counts up. If 3 is due and "a;" and a
            // line feed are left, the cut below makes it 2.
            length = std::min<std::size_t>(length, 1 + chunk_ % 3);
            // A chunk ends with the ";" of a statement, so the line feed after
            // it always comes in a write of its own, as clients must expect.
            const std::size_t end = out_.find(';', sent_);
            if (end != std::string::npos && end < sent_ + length)
                length = end - sent_ + 1;
        }
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error; without it SIGPIPE would by
        // default end the whole server.
        ssize_t n = send(fd_, out_.data() + sent_, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0) {
            std::fprintf(stderr, "mmserver: connection %d: send: %s\n", number_, std::strerror(errno));
            return false;
        }
        sent_ += static_cast<std::size_t>(n);
        if (split) {
            ++chunk_;
            nextChunk_ = now + std::chrono::milliseconds(1);
            break;
        }
    }
    // Sent text is dropped only when all of it is out; until then queueOutput() appends behind it
    // and sent_ stays valid.
    if (!hasOutput()) {
        out_.clear();
        sent_ = 0;
    }
    return true;
}
