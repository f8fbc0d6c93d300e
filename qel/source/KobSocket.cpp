#include "KobSocket.h"

#include <cerrno>

namespace kob {

namespace {

constexpr size_t STREAM_BUFFER = 512;

} // namespace

int Socket::connect(const char*, int)
{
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
    bin.reset();
    in.reset();
}

} // namespace kob
