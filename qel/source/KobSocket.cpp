#include "KobSocket.h"

#include <cerrno>

namespace kob {

int Socket::connect(const char*, int)
{
    errno = EAFNOSUPPORT;
    return -1;
}

} // namespace kob
