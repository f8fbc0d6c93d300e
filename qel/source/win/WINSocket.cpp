/*
 * Runs one TCP connection on a blocking WinSock handle: the constructor creates it, connect ties
 * it to a peer, send and receive move bytes, and close, which the destructor also calls, gives it
 * back. WinSock errors while creating, connecting or moving bytes become SocketException with the
 * error number; a receive that runs out of time raises TimeoutException instead.
 */
#include "WINSocket.h"

#include "AgentLog.h"
#include "DetailedException.h"
#include "Platform.h"
#include "WinErrorText.h"
#include "WinsockErrors.h"

#include <climits>

#include <ws2tcpip.h>

using AgentLog::logMessage;

WINSocket::WINSocket(const AddressRecord& record, Clock& clock)
    : kob::Socket(clock), handle(::socket(record.family, record.socketType, record.protocol))
{
    if (handle == INVALID_SOCKET) {
        fail(WSAGetLastError());
    }
    BOOL on = TRUE;
    if (setsockopt(handle, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on) != 0 ||
        setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
        // Saved first, because closesocket may replace the last error.
        int error = WSAGetLastError();
        // A constructor that throws gets no destructor call, so the handle must be released here.
        closesocket(handle);
        handle = INVALID_SOCKET;
        fail(error);
    }
}

WINSocket::~WINSocket()
{
    close();
}

void WINSocket::fail(int error)
{
    throw SocketException(WinErrorText::format(error), error);
}

void WINSocket::connect(const AddressRecord& record)
{
    if (::connect(handle, reinterpret_cast<const struct sockaddr*>(record.address),
                  static_cast<int>(record.addressLength)) != 0) {
        int error = WSAGetLastError();
        std::string text = WinErrorText::format(error);
        logMessage("WINSocket::connect:Can not connect on socket: %s (errno=%d)", text.c_str(), error);
        throw SocketException(text, error);
    }
}

bool WINSocket::close()
{
    dropStreams();
    // A second close, such as the destructor's after an explicit one, ends here.
    if (handle == INVALID_SOCKET) {
        return false;
    }
    ::shutdown(handle, SD_BOTH);
    bool closed = closesocket(handle) == 0;
    handle = INVALID_SOCKET;
    return closed;
}

int WINSocket::send(const char* msg, size_t len)
{
    // Both ::send and the return value use int, so a longer request is refused before any byte
    // leaves.
    if (len > INT_MAX) {
        throw SocketException("send: request too long", 0);
    }
    size_t sent = 0;
    while (sent < len) {
        // One call may take only part: of 1000 bytes with 600 accepted, the next pass sends 400
        // from offset 600.
        int n = ::send(handle, msg + sent, static_cast<int>(len - sent), 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        int error = n < 0 ? WSAGetLastError() : WinsockErrors::CONNECTION_RESET;
        logMessage("WINSocket::send:send=%d errno=%d", n, error);
        fail(error);
    }
    return static_cast<int>(len);
}

int WINSocket::receive(char* buf, size_t len)
{
    int want = len > INT_MAX ? INT_MAX : static_cast<int>(len);
    for (;;) {
        WSASetLastError(0);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(handle, &readable);
        struct timeval wait = {0, 0};
        struct timeval* limit = nullptr;
        // Asked again on each pass, so a retry uses the current limit; without a value, select
        // waits indefinitely.
        if (const std::optional<std::int64_t> left = secondsLeft()) {
            wait.tv_sec = *left > LONG_MAX ? LONG_MAX : static_cast<long>(*left);
            limit = &wait;
        }
        int ready = ::select(0, &readable, nullptr, nullptr, limit);
        if (ready == SOCKET_ERROR) {
            int error = WSAGetLastError();
            if (error == WinsockErrors::INTERRUPTED) {
                continue;
            }
            logMessage("WINSocket::receive:select failed errno:%d", error);
            fail(error);
        }
        if (ready == 0) {
            logMessage("WINSocket::receive:Timed out. Throw exception.");
            throw TimeoutException("Timed out");
        }
        int n = ::recv(handle, buf, want, 0);
        if (n > 0) {
            return n;
        }
        // Zero bytes mean the peer closed its side, which sets no error, so the fixed text below
        // is used.
        int error = n < 0 ? WSAGetLastError() : 0;
        if (error == WinsockErrors::INTERRUPTED) {
            logMessage("WINSocket::receive:Recieved EINTR. Restart recieve.");
            continue;
        }
        logMessage("WINSocket::receive:Throw exception. Returned value:%d errno:%d", n, error);
        throw SocketException(error != 0 ? WinErrorText::format(error) : "connection closed by the server", error);
    }
}

int WINSocket::getHandle()
{
    return handle == INVALID_SOCKET ? 0 : static_cast<int>(handle);
}
