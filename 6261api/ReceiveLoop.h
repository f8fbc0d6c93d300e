// The daemon's loop: one request at a time, each handled to its end before
// the next frame is taken; between frames the wait list is walked.
#pragma once

#include <cstddef>
#include <functional>

class Communicator;
class HostLink;
class LM6261MessageFactory;

// Bytes of one received frame.
constexpr std::size_t RECEIVE_BUFFER_SIZE = 4096;
// The wait list is walked after this long without a request, and at least
// this often while requests keep coming.
constexpr int IDLE_SECONDS = 10;

// What the loop needs of the wait list.
struct WaitListWalk {
    // Walks the list without waiting, answering over the loop's link.
    std::function<void(HostLink&)> walk;
    // The descriptor on which the answers that finish waiting tasks arrive;
    // -1 when there is nothing to watch (no task waits). The loop walks as
    // soon as it is readable.
    std::function<int()> answerDescriptor;
    // A walk is due although the descriptor does not tell (such answers
    // were already read into memory).
    std::function<bool()> walkDue;
};

// Receives frames on the communicator's listening socket and runs the
// request the factory builds for each over the loop's own link to the hosts
// (answers through the communicator, message ids from the host table).
// Between two frames it walks the wait list when answers for it have come,
// after idleSeconds without a request, and at least every idleSeconds while
// requests keep coming. Bad connections are the communicator's to drop, so
// only an error of the listening socket itself ends the loop; that
// (negative) result is returned.
int runReceiveLoop(Communicator& communicator, const LM6261MessageFactory& factory, const WaitListWalk& waitList,
                   int idleSeconds = IDLE_SECONDS);
// The same with a walk that watches nothing.
int runReceiveLoop(Communicator& communicator, const LM6261MessageFactory& factory,
                   const std::function<void(HostLink&)>& onIdle, int idleSeconds = IDLE_SECONDS);
