/*
 * Answers a host's introduction by looking its name up in the host table and sending back an
 * InitResponse81. The constructor decodes the name; execute then takes one of three outcomes: a
 * known host resumes its message ids, a new one gets a table entry, and the rest get a refusal
 * with id 0. An id is stored in the table before the answer that carries it is sent.
 */
#include "InitRequest80.h"

#include "EmulatorConfig.h"
#include "HostManager.h"
#include "InitResponse81.h"
#include "zuldService.h"

#include <cstring>

InitRequest80::InitRequest80(const byte* frame, unsigned int length, const char* host, int port)
    : LM6261Message(frame, length, host, port)
{
    // Conversion comes before the copy, so both the frame buffer and hostName hold ASCII;
    // converting the field again would garble it.
    convertToAscii(data + HOST, HOST_SIZE);
    std::memcpy(hostName, data + HOST, HOST_SIZE);
    hostName[HOST_SIZE] = '\0';
}

int InitRequest80::execute()
{
    if (getHostLink() == nullptr) {
        Trace::getInstance()->write("InitRequest80: host %s has no link to the host table", hostName);
        return 0;
    }
    InitResponse81 response(getLibrarySequenceNumber());
    HostManager& hosts = getHostLink()->hostTable();
    response.setHeader(LmFrame::HEADER_BYTE);
    response.setOrigin(getOrigin());
    response.setFormat(InitResponse81::INIT_FORMAT);
    response.setFeatureFlags(InitResponse81::INIT_FEATURE_FLAGS);

    const int known = hosts.getHostId(hostName);
    const std::uint32_t resumed = hosts.getLastMessageId(known) + RESUME_GAP;
    // Entry 0 belongs to no named host, so the test on known must come first to keep its counter
    // untouched. With a recorded id of 0x01000400 the host resumes at 0x01000410; a result other
    // than resumed means the store failed and control falls through to the refusal.
    if (known != 0 && hosts.setLastMessageId(known, resumed) == resumed) {
        response.setOrigin(static_cast<byte>(known));
        response.setHostId(static_cast<byte>(known));
        response.setLastMsgId(resumed);
        response.setHost(hostName);
        response.setMessageId(resumed);
        sendAnswer(response);
        return 0;
    }

    // A host the table cannot take, or whose ids cannot be stored, is
    // refused: it asks again later.
    const int id = known != 0 ? 0 : hosts.addHost(hostName);
    const std::uint32_t first = id != 0 ? hosts.getNextMessageId(id) : 0;
    if (first != 0) {
        response.setHost(InitResponse81::NEW_HOST);
        response.setHostId(static_cast<byte>(id));
        response.setOrigin(static_cast<byte>(id));
        response.setMessageId(first);
    } else {
        response.setHost(InitResponse81::UNINITIALIZED_HOST);
        response.setHostId(0);
        response.setMessageId(0);
    }
    sendAnswer(response);
    return 0;
}

const char* InitRequest80::getHost() const
{
    return hostName;
}

byte InitRequest80::getFeatureFlags() const
{
    return data[FEATURE_FLAGS];
}

byte InitRequest80::getHostEC() const
{
    return data[HOST_EC];
}

byte InitRequest80::getLibEC() const
{
    return data[LIB_EC];
}

byte InitRequest80::getCompatEC() const
{
    return data[COMPAT_EC];
}
