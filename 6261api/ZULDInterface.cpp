/*
 * Builds, shares and tears down the process-wide pair of server handles. A constructor copies its
 * settings into the object and calls initialize(), which fills only static pointers that are still
 * null, so later objects use the handles an earlier one made, whatever their own settings say. The
 * connected flag belongs to the object and tells only of connections that object made itself.
 */
#include "ZULDInterface.h"

#include "EmulatorConfig.h"

#include <cstring>

ZULDHandle ZULDInterface::handle = nullptr;
ZULDHandle ZULDInterface::admhandle = nullptr;

ZULDInterface::ZULDInterface() : ZULDInterface(EmulatorConfig::current())
{
}

ZULDInterface::ZULDInterface(const EmulatorConfig& settings)
    : connected(false), host(settings.getZULDHost()), port(settings.getZULDPort()), client(settings.getZULDClient()),
      instance(settings.getZULDInstance()), password(settings.getZULDPassword()),
      admclient(settings.getZULDAdmClient()), adminstance(settings.getZULDAdmInstance()),
      admpassword(settings.getZULDAdmPassword()), answerTimeout(settings.getAnswerTimeout())
{
    initialize();
}

ZULDInterface::~ZULDInterface() = default;

ZULDHandle ZULDInterface::createAndConnect(const std::string& client, const std::string& instance,
                                           const std::string& password)
{
    ZULDHandle h = zuldCreateHandle();
    if (h == nullptr) {
        return nullptr;
    }
    std::strncpy(h->clientversion, CLIENT_VERSION, sizeof h->clientversion - 1);
    h->answerTimeout = answerTimeout;
    // One success is enough to set connected, and a failure does not clear it. The handle is
    // returned either way, so a later initialize() finds it non-null and creates no second one.
    if (zuldConnect(h, host.c_str(), port, client.c_str(), instance.c_str(), password.c_str()) == ZULD_OK) {
        connected = true;
    }
    return h;
}

void ZULDInterface::initialize()
{
    if (handle == nullptr) {
        handle = createAndConnect(client, instance, password);
    }
    if (admhandle == nullptr) {
        admhandle = createAndConnect(admclient, adminstance, admpassword);
    }
}

bool ZULDInterface::isConnected() const
{
    return connected;
}

ZULDHandle ZULDInterface::getHandle() const
{
    return handle;
}

ZULDHandle ZULDInterface::getAdmHandle() const
{
    return admhandle;
}

int ZULDInterface::connect()
{
    return 1;
}

int ZULDInterface::admConnect()
{
    return 1;
}

int ZULDInterface::disconnect()
{
    return 1;
}

int ZULDInterface::admDisconnect()
{
    return 1;
}

void ZULDInterface::releaseAll()
{
    // The loop takes the addresses of the statics because zuldDeleteHandle() wants the address of
    // the handle. Disconnecting comes first, while the handle still exists.
    for (ZULDHandle* h : {&handle, &admhandle}) {
        if (*h != nullptr) {
            zuldDisconnect(*h);
            zuldDeleteHandle(h);
        }
    }
    waitList.clear();
}
