/*
 * Separates lost connections, which sendZULDCommand answers by reconnecting, from errors that end
 * the request, a refused connection among them.
 */
#include "WinsockErrors.h"

namespace WinsockErrors {

bool isReconnectable(int error)
{
    switch (error) {
    case NETWORK_DOWN:
    case NETWORK_RESET:
    case NOT_CONNECTED:
    case SHUT_DOWN:
    case HOST_UNREACHABLE:
    case CONNECTION_ABORTED:
    case CONNECTION_RESET:
        return true;
    default:
        return false;
    }
}

} // namespace WinsockErrors
