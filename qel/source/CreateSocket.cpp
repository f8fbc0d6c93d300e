/*
 * Turns a host name and port into a connected socket by trying the resolved records in order and
 * returning the first that connects.
 */
#include "CreateSocket.h"

#include "AgentLog.h"
#include "DetailedException.h"
#include "Platform.h"

#include <new>

using AgentLog::logMessage;

std::unique_ptr<kob::Socket> createSocket(Network& network, const std::string& host, int port)
{
    std::string portText = std::to_string(port);
    logMessage("Looking up address info for host %s and port %s", host.c_str(), portText.c_str());
    // resolve is called outside the try block, so its exceptions reach the caller, while failures
    // on a single record only move on to the next.
    for (const AddressRecord& record : network.resolve(host, portText)) {
        if (record.kind == AddressRecord::IPV4) {
            logMessage("IPv4 address record found: ai_family=%d", record.family);
        } else if (record.kind == AddressRecord::IPV6) {
            logMessage("IPv6 address record found: ai_family=%d", record.family);
        } else {
            logMessage("Invalid address record found (ai_family:%d). Skipping record.", record.family);
            continue;
        }
        try {
            // Owned inside the try block, so a socket whose connect throws is destroyed before the
            // next record is tried.
            std::unique_ptr<kob::Socket> socket = network.open(record);
            socket->connect(record);
            return socket;
        } catch (const std::bad_alloc&) {
            logMessage("Could not open a socket. Trying next address record.");
        } catch (const DetailedException&) {
            logMessage("WINSocket::createSocket:ignore exception in socket creation and setup");
        }
    }
    return nullptr;
}
