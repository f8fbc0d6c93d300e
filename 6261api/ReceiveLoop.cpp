/*
 * Alternates between taking one frame and walking the wait list, all in the calling thread, so a
 * request and a walk never overlap here. Both answer through the same link, which lives as long as
 * the loop.
 */
#include "ReceiveLoop.h"

#include "Communicator.h"
#include "Deadline.h"
#include "LM6261Message.h"
#include "LM6261MessageFactory.h"
#include "LmLink.h"

#include <arpa/inet.h>
#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

int runReceiveLoop(Communicator& communicator, const LM6261MessageFactory& factory, const WaitListWalk& waitList,
                   int idleSeconds)
{
    LmLink link(communicator);
    Clock::time_point lastWalk = Clock::now();
    for (;;) {
        byte buffer[RECEIVE_BUFFER_SIZE] = {};
        std::size_t length = sizeof buffer;
        char host[INET_ADDRSTRLEN] = "";
        int port = 0;
        const Clock::time_point due = lastWalk + std::chrono::seconds(idleSeconds);
        const int watched = waitList.answerDescriptor ? waitList.answerDescriptor() : -1;
        const bool walkDue = waitList.walkDue && waitList.walkDue();
        // With a walk due the timeout is 0, so a frame already there is still taken but nothing is
        // waited for. Otherwise the wait ends at the latest when the next walk falls due.
        const int result = communicator.receiveRequest(buffer, length, host, port, walkDue ? 0 : msLeft(due), watched);
        if (result < 0) {
            return result;
        }
        if (result > 0) {
            std::unique_ptr<LM6261Message> request(
                factory.createMessage(buffer, static_cast<unsigned int>(length), host, port));
            if (request != nullptr) {
                request->setHostLink(&link);
                request->execute();
            }
        }
        // The clock test forces a walk even when frames arrive without a pause and the result is
        // never 0.
        if (result == 0 || Clock::now() >= due) {
            waitList.walk(link);
            // Read again after the walk, so that a slow walk does not use up the next interval.
            lastWalk = Clock::now();
        }
    }
}

int runReceiveLoop(Communicator& communicator, const LM6261MessageFactory& factory,
                   const std::function<void(HostLink&)>& onIdle, int idleSeconds)
{
    return runReceiveLoop(communicator, factory, WaitListWalk{onIdle, {}, {}}, idleSeconds);
}
