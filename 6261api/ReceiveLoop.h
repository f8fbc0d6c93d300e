// The daemon's loop: one request at a time, each handled to its end before
// the next connection is accepted; idle periods run the wait-list check.
#pragma once

#include <cstddef>
#include <functional>

class Communicator;
class HostLink;
class LM6261MessageFactory;

// Bytes of one received frame.
constexpr std::size_t RECEIVE_BUFFER_SIZE = 4096;
// Seconds without a request after which the loop runs onIdle.
constexpr int IDLE_SECONDS = 10;

// Receives frames on the communicator's listening socket and runs the
// request the factory builds for each over the loop's own link to the hosts
// (answers through the communicator, message ids from the host table);
// after idleSeconds without a request calls onIdle with that link. Bad
// connections are the communicator's to drop, so only an error of the
// listening socket itself ends the loop; that (negative) result is returned.
int runReceiveLoop(Communicator& communicator, const LM6261MessageFactory& factory,
                   const std::function<void(HostLink&)>& onIdle, int idleSeconds = IDLE_SECONDS);
