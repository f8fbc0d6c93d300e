// The WinSock error numbers the agent acts on, with the same values on every
// build: the POSIX back end reports its errno values in these numbers.
#pragma once

namespace WinsockErrors {

constexpr int INTERRUPTED = 10004;
constexpr int NETWORK_DOWN = 10050;
constexpr int NETWORK_RESET = 10052;
constexpr int CONNECTION_ABORTED = 10053;
constexpr int CONNECTION_RESET = 10054;
constexpr int NOT_CONNECTED = 10057;
constexpr int SHUT_DOWN = 10058;
constexpr int CONNECTION_REFUSED = 10061;
constexpr int HOST_UNREACHABLE = 10065;

// True for the errors after which a request is sent again on a new
// connection.
bool isReconnectable(int error);

} // namespace WinsockErrors
