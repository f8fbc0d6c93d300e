// Turns a received frame into the object of its request class, chosen by
// the message type byte from one table.
#pragma once

#include "LmFrame.h"

#include <vector>

class LM6261Message;

class LM6261MessageFactory {
public:
    using Creator = LM6261Message* (*)(const byte* frame, unsigned int length, const char* host, int port);

    struct RequestType {
        byte type;
        const char* traceText;
        Creator creator;
    };

    // The emulator's request classes.
    LM6261MessageFactory();
    // Another table (tests of the factory itself).
    explicit LM6261MessageFactory(const std::vector<RequestType>& types);

    static const std::vector<RequestType>& requestTypes();

    // A new request object owned by the caller, or null for a type without
    // a request class (such a frame gets no answer). Traces one line either
    // way.
    LM6261Message* createMessage(const byte* frame, unsigned int length, const char* host, int port) const;

    template <class Request>
    static LM6261Message* create(const byte* frame, unsigned int length, const char* host, int port)
    {
        return new Request(frame, length, host, port);
    }

private:
    std::vector<RequestType> types;
};
