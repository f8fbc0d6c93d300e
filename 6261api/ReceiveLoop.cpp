#include "ReceiveLoop.h"

#include "Communicator.h"
#include "LM6261Message.h"
#include "LM6261MessageFactory.h"
#include "LmLink.h"

#include <arpa/inet.h>
#include <memory>

int runReceiveLoop(Communicator& communicator, const LM6261MessageFactory& factory,
                   const std::function<void(HostLink&)>& onIdle, int idleSeconds)
{
    LmLink link(communicator);
    for (;;) {
        byte buffer[RECEIVE_BUFFER_SIZE] = {};
        std::size_t length = sizeof buffer;
        char host[INET_ADDRSTRLEN] = "";
        int port = 0;
        const int result = communicator.receiveRequest(buffer, length, host, port, idleSeconds);
        if (result < 0) {
            return result;
        }
        if (result == 0) {
            onIdle(link);
            continue;
        }
        std::unique_ptr<LM6261Message> request(
            factory.createMessage(buffer, static_cast<unsigned int>(length), host, port));
        if (request != nullptr) {
            request->setHostLink(&link);
            request->execute();
        }
    }
}
