/*
 * Deallocates a volume at the media manager, answers the backup server with one line and stops the
 * agent. Failed attempts are repeated after a sleep until the retries are used up; then the volume
 * is reported unavailable and an alert message is sent.
 */
#include "QELCommand.h"

#include "Agent.h"
#include "AgentLog.h"
#include "CommandHelpers.h"
#include "KOB.h"
#include "RequestFormat.h"

using AgentLog::logMessage;

void ReleaseCommand::execute(KOB& kob)
{
    const std::string head = "RELEASE " + library + " " + volume + " COMPLETE, RESULT=";
    logMessage("ReleaseCommand::execute():start");
    CommandHelpers::requireInitialized(kob, "ReleaseCommand", head + "INTERNAL_ERROR");
    ServerExchange& x = kob.exchange();
    const KobOptions& o = kob.options();
    // One text, one task id, for every attempt.
    std::optional<std::string> text =
        formatRequest("deallocate task[\"%s\"] volname[\"%s\"];", {x.makeTaskId(), volume});
    // With numRetries 2, failures 1 and 2 each lead to a sleep and the third ends the command, so
    // there are up to three calls, each with the retries of processZULDCommand inside.
    for (int failures = 0; !text || x.processZULDCommand(*text) != ZULD_OK;) {
        std::string error = text ? CommandHelpers::errorText(kob) : "";
        if (!error.empty()) {
            logMessage("Got dealloc error response %s.\n", error.c_str());
        }
        // Without a text there is nothing to repeat, so the first pass already gives up.
        if (++failures > o.numRetries || !text) {
            logMessage("ReleaseCommand::execute():failed to deallocate volume %s with error %s. Issue volume "
                       "unavailable.",
                       volume.c_str(), error.c_str());
            // The reply goes first, since the event message may wait up to its own time limit.
            Agent::sendQELResponse(kob, head + "VOLUME_UNAVAILABLE");
            x.zuldMessage("VRZ4101E", SEVERITY_ALERT, std::nullopt, {volume, error});
            // The loop relies on this not returning.
            Agent::stopAgent();
        }
        logMessage("sleeping %d seconds because cartridge is in use. Retry %d of %d.", o.retrySleepTime, failures,
                   o.numRetries);
        x.retrySleep(0);
    }
    Agent::sendQELResponse(kob, head + "SUCCESS");
    logMessage("ReleaseCommand::execute():success");
    Agent::stopAgent();
}
