/*
 * Asks the server to unmount a volume, repeating the request after certain errors, then clears the
 * KOB's records, replies and stops the agent.
 */
#include "QELCommand.h"

#include "Agent.h"
#include "AgentLog.h"
#include "CommandHelpers.h"
#include "KOB.h"
#include "RequestFormat.h"

using AgentLog::logMessage;

void DismountCommand::execute(KOB& kob)
{
    const std::string head = "DISMOUNT " + library + " " + volume + " COMPLETE, RESULT=";
    logMessage("DismountCommand::execute():start");
    CommandHelpers::requireInitialized(kob, "DismountCommand", head + "INTERNAL_ERROR");
    ServerExchange& x = kob.exchange();
    std::string result = "SUCCESS";
    for (int retries = 0;;) {
        std::optional<std::string> text =
            formatRequest("unmount task[\"%s\"] volname[\"%s\"];", {x.makeTaskId(), volume});
        if (text && x.processZULDCommand(*text) == ZULD_OK) {
            break;
        }
        result = "LIBRARY_ERROR";
        std::string error = CommandHelpers::errorText(kob);
        if (!error.empty()) {
            logMessage("DismountCommand::execute():got error response %s.\n", error.c_str());
        }
        // Only a response of type ERROR is worth repeating, and not one whose text holds VRZ1109E.
        // A request that could not be built would fail the same way again.
        if (!text || x.responseType() != ZULDParser::ERROR || error.find("VRZ1109E") != std::string::npos) {
            break;
        }
        // Counts retries, not attempts: with the default of 12 the request is sent at most 13
        // times.
        if (retries < kob.options().numRetries) {
            ++retries;
            logMessage("sleeping %d seconds because unmount request failed", kob.options().retrySleepTime);
            x.retrySleep(0);
            continue;
        }
        x.zuldMessage("VRZ4113E", SEVERITY_ERROR, std::nullopt, {volume});
        break;
    }
    // Must come before replyAndStop, which throws; otherwise cleanup would find the volume still
    // recorded and send its own unmount.
    kob.clearMountedAndAllocated();
    kob.clearTimedOutAndAllocated();
    logMessage("DismountCommand::execute():success");
    CommandHelpers::replyAndStop(kob, head + result);
}
