/*
 * Listens on a Unix socket below a temporary root and serves one connection at a time on its own
 * thread, each carrying a single request. A connection's header is stored, the script or the
 * responder picks the answer, and an accepted record is read, filled, given its cc and sent back.
 * The mutex guards the script, the two callbacks and the stored headers, which the test thread and
 * the serving thread share; the connection count is atomic instead. A byte in the stop pipe ends
 * the thread.
 */
#include "FakeDaemon.h"

#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// A stream socket may deliver a record in pieces, so this loops until length bytes are in. False
// means the peer closed or recv failed, with the buffer possibly filled in part.
bool readAll(int fd, void* buffer, std::size_t length)
{
    char* bytes = static_cast<char*>(buffer);
    while (length > 0) {
        const ssize_t got = recv(fd, bytes, length, 0);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

void writeAll(int fd, const void* buffer, std::size_t length)
{
    const char* bytes = static_cast<const char*>(buffer);
    while (length > 0) {
        // MSG_NOSIGNAL turns a client that has already gone into a failed send; without it SIGPIPE
        // would end the whole test process.
        const ssize_t sent = send(fd, bytes, length, MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        bytes += sent;
        length -= static_cast<std::size_t>(sent);
    }
}

} // namespace

FakeDaemon::FakeDaemon()
{
    mkdir((root_.path() + "/etc").c_str(), 0700);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = root_.path() + ORVATL_SOCKET_PATH;
    // The address is zeroed and its last byte left out of the copy, so sun_path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
        pipe(stop_) != 0) {
        throw std::runtime_error("fake daemon socket " + path + ": " + std::strerror(errno));
    }
    // The thread starts last because serve() uses both the listener and the pipe. Clients may
    // connect as soon as the constructor returns, since listen has already succeeded.
    thread_ = std::thread([this] { serve(); });
}

FakeDaemon::~FakeDaemon()
{
    const char byte = 0;
    if (write(stop_[1], &byte, 1) != 1) {
        close(listener_);
    }
    // The join comes before the descriptors are closed, as serve() polls them until it returns.
    thread_.join();
    close(stop_[0]);
    close(stop_[1]);
    close(listener_);
}

void FakeDaemon::script(const Script& next)
{
    std::lock_guard<std::mutex> guard(mutex_);
    script_ = next;
}

void FakeDaemon::respond(Responder responder)
{
    std::lock_guard<std::mutex> guard(mutex_);
    responder_ = std::move(responder);
}

void FakeDaemon::fillRecords(Filler filler)
{
    std::lock_guard<std::mutex> guard(mutex_);
    filler_ = std::move(filler);
}

std::vector<ClientRequestHeader> FakeDaemon::headers()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return headers_;
}

void FakeDaemon::serve()
{
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || fds[1].revents != 0) {
            return;
        }
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        // Counted before anything is read, so a CloseAtOnce connection counts although it leaves
        // no header.
        ++connections_;
        Script now;
        Filler fill;
        {
            // The script is copied and the lock released before the blocking read, so a test can
            // still call script() or headers() while a client is slow.
            std::lock_guard<std::mutex> guard(mutex_);
            now = script_;
        }
        ClientRequestHeader header{};
        if (now.answer != Answer::CloseAtOnce && readAll(fd, &header, sizeof header)) {
            {
                std::lock_guard<std::mutex> guard(mutex_);
                // Stored before the reply goes out, so a client that has its reply can already
                // find its header in headers().
                headers_.push_back(header);
                if (responder_) {
                    now = responder_(header);
                }
                fill = filler_;
            }
            if (now.answer != Answer::CloseAfterHead) {
                writeAll(fd, &now.reply, sizeof now.reply);
                std::vector<char> record(now.recordLength);
                if (now.reply == 0 && !record.empty() && readAll(fd, record.data(), record.size())) {
                    if (fill) {
                        fill(header, record);
                    }
                    // Written after the filler has run, so the scripted cc wins over anything the
                    // filler put there; an offset of -1 leaves the record's own bytes.
                    if (now.ccOffset >= 0) {
                        std::memcpy(record.data() + now.ccOffset, &now.cc, sizeof now.cc);
                    }
                    const std::size_t back = now.answer == Answer::ShortRecord ? record.size() / 2 : record.size();
                    writeAll(fd, record.data(), back);
                }
            }
        }
        close(fd);
    }
}
