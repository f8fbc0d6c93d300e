/*
 * Gives the command classes a shared state check, a way to stop after a reply, and the server's
 * error text.
 */
#include "CommandHelpers.h"

#include "Agent.h"
#include "AgentLog.h"
#include "KOB.h"

namespace CommandHelpers {

std::string errorText(KOB& kob)
{
    const char* s = kob.exchange().responseString(0);
    return s != nullptr ? std::string(s).substr(0, 31) : std::string();
}

void replyAndStop(KOB& kob, const std::string& reply)
{
    // The write result can be ignored, as the agent stops either way.
    Agent::sendQELResponse(kob, reply);
    Agent::stopAgent();
}

void requireInitialized(KOB& kob, const char* name, const std::string& failureReply)
{
    // Refuses NEW and INVALID_CONFIGURATION alike.
    if (kob.getState() != KOB::INITIALIZED) {
        AgentLog::logMessage("%s::execute():wrong state", name);
        replyAndStop(kob, failureReply);
    }
}

} // namespace CommandHelpers
