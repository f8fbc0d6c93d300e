/*
 * Answers EJECT by asking the server to show the volume; no other request is sent. A failed query
 * stops the agent, while a successful one leaves it running for the next command.
 */
#include "QELCommand.h"

#include "Agent.h"
#include "AgentLog.h"
#include "CommandHelpers.h"
#include "KOB.h"
#include "RequestFormat.h"

using AgentLog::logMessage;

void EjectCommand::execute(KOB& kob)
{
    const std::string head = "EJECT " + library + " " + volume + " COMPLETE, RESULT=";
    logMessage("EjectCommand::execute():start");
    CommandHelpers::requireInitialized(kob, "EjectCommand", head + "INTERNAL_ERROR");
    ServerExchange& x = kob.exchange();
    std::optional<std::string> text =
        formatRequest("show task[\"%s\"] report[Volume.\"VolumeName\"] match[streq(Volume.\"VolumeName\" \"%s\")];",
                      {x.makeTaskId(), volume});
    // A volume name that formatRequest refuses gets the same answer as a failed query.
    if (!text || x.processZULDCommand(*text) < 0) {
        CommandHelpers::replyAndStop(kob, head + "VOLUME_UNAVAILABLE");
    }
    if (Agent::sendQELResponse(kob, head + "SUCCESS") < 0) {
        Agent::stopAgent();
    }
    logMessage("EjectCommand::execute():success");
}
