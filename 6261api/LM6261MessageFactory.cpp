#include "LM6261MessageFactory.h"

#include "InitRequest80.h"
#include "LM6261Message.h"
#include "MessageIdStatusRequest38.h"
#include "PLFRequest31.h"
#include "ReadConfigRequest82.h"
#include "zuldService.h"

// A request class joins with its header here and one line in the table,
// e.g. {0x80, "Got init request 0x80", create<InitRequest80>}.

const std::vector<LM6261MessageFactory::RequestType>& LM6261MessageFactory::requestTypes()
{
    static const std::vector<RequestType> table = {
        {0x80, "Got init request 0x80", create<InitRequest80>},
        {0x82, "Got read config request 0x82", create<ReadConfigRequest82>},
        {0x31, "Got PLF request 0x31", create<PLFRequest31>},
        {0x38, "Got message status request 0x38", create<MessageIdStatusRequest38>},
    };
    return table;
}

LM6261MessageFactory::LM6261MessageFactory() : types(requestTypes())
{
}

LM6261MessageFactory::LM6261MessageFactory(const std::vector<RequestType>& types) : types(types)
{
}

LM6261Message* LM6261MessageFactory::createMessage(const byte* frame, unsigned int length, const char* host,
                                                   int port) const
{
    // A frame too short to hold a type byte reads as type 0, which no
    // request class has.
    const byte type = frame != nullptr && length > LmFrame::TYPE ? frame[LmFrame::TYPE] : 0;
    for (const RequestType& r : types) {
        if (r.type == type) {
            Trace::getInstance()->write("%s", r.traceText);
            return r.creator(frame, length, host, port);
        }
    }
    Trace::getInstance()->write("Got unsupported request 0x%x", type);
    return nullptr;
}
