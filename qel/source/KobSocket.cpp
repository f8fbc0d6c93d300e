/*
 * Supplies the parts shared by socket classes: input streams created on first use and the deadline
 * check for a command.
 */
#include "KobSocket.h"

#include "AgentLog.h"
#include "DetailedException.h"
#include "Platform.h"

#include <cerrno>

namespace kob {

namespace {

constexpr size_t STREAM_BUFFER = 512;

} // namespace

int Socket::connect(const char*, int)
{
    // Connecting by host and port is refused in this base version; createSocket connects through
    // an AddressRecord instead.
    errno = EAFNOSUPPORT;
    return -1;
}

InputStream* Socket::getInputStream()
{
    if (!in) {
        in = std::make_unique<SocketInputStream>(this);
    }
    return in.get();
}

BufferedInputStream* Socket::getBufferedInputStream()
{
    if (!bin) {
        bin = std::make_unique<BufferedInputStream>(getInputStream(), STREAM_BUFFER);
    }
    return bin.get();
}

void Socket::dropStreams()
{
    // The buffered stream was given a pointer to the plain one, so it goes first.
    bin.reset();
    in.reset();
}

std::optional<std::int64_t> Socket::secondsLeft() const
{
    if (expiry == 0) {
        return std::nullopt;
    }
    const std::int64_t left = expiry - clock.nowSeconds();
    // With expiry 1000, a clock at 985 gives 15, while 1000 already throws, so a returned value is
    // at least 1.
    if (left <= 0) {
        AgentLog::logMessage("WINSocket::receive:Command expired. Throw exception.");
        throw TimeoutException("Command expired");
    }
    return left;
}

} // namespace kob
