// Resolving the server's name and connecting to the first address that
// answers.
#pragma once

#include "KobSocket.h"

#include <memory>
#include <string>

class Network;

// A connected socket, or null when no record could be connected; raises
// SocketAddressLookupException when the name does not resolve.
std::unique_ptr<kob::Socket> createSocket(Network& network, const std::string& host, int port);
