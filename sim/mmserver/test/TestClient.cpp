/*
 * Talks to the server over a blocking IPv4 socket for the tests. Everything read passes through
 * receive, which waits with poll until a deadline and feeds the bytes to the framer; statement
 * then takes complete statements from there. Public calls turn their bound into one deadline up
 * front, so many small reads can't stretch the wait.
 */
#include "TestClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

TestClient::TestClient(const std::string& host, int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        throw std::invalid_argument("TestClient: not an IPv4 address: " + host);
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "socket");
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        // Saves errno before close can change it. The socket is closed here because the destructor
        // doesn't run when the constructor throws.
        int e = errno;
        close(fd_);
        throw std::system_error(e, std::generic_category(), "connect " + host + ":" + std::to_string(port));
    }
}

TestClient::~TestClient()
{
    close(fd_);
}

void TestClient::send(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // signal that would end the test program. The call may take only part of the bytes, hence
        // the loop.
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), "send");
        done += static_cast<std::size_t>(n);
    }
}

TestClient::Got TestClient::receive(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0)
        return Got::Timeout;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
        return Got::Timeout;
    char buffer[4096];
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    // A reset connection counts as closed, like an orderly end.
    if (n <= 0)
        return Got::Closed;
    ++reads_;
    framer_.append(std::string_view(buffer, static_cast<std::size_t>(n)));
    return Got::Data;
}

std::optional<std::string> TestClient::statement(std::chrono::milliseconds bound)
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // Asks the framer before the socket, since one read may have brought several statements.
        if (auto s = framer_.next()) {
            std::size_t b = s->find_first_not_of(" \t\r\n");
            // A statement ends with its semicolon, so a character that isn't white space is always
            // found.
            return s->substr(b);
        }
        if (receive(deadline) != Got::Data)
            return std::nullopt;
    }
}

bool TestClient::closedByServer(std::chrono::milliseconds bound)
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        Got got = receive(deadline);
        if (got != Got::Data)
            return got == Got::Closed;
    }
}

bool TestClient::silentFor(std::chrono::milliseconds bound)
{
    bool nothingNew = receive(std::chrono::steady_clock::now() + bound) == Got::Timeout;
    // Bytes left from earlier reads also break the silence, except white space such as the line
    // feed after a statement.
    bool nothingHeld = framer_.pending().find_first_not_of(" \t\r\n") == std::string_view::npos;
    return nothingNew && nothingHeld;
}
