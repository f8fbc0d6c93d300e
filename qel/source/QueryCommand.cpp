/*
 * Tells the backup server whether a volume is in a library, using two requests to the media
 * manager. The first leads from the volume name to its cartridge id, the second from the cartridge
 * to its library name. Both go through ask, and the answers are read back from the exchange's
 * parser. Every outcome leaves through reply, which also ends the agent for the two results that
 * mean the query could not be carried out.
 */
#include "QELCommand.h"

#include "Agent.h"
#include "AgentLog.h"
#include "CommandHelpers.h"
#include "KOB.h"
#include "RequestFormat.h"

using AgentLog::logMessage;

namespace {

// Sent and waited for once: a query is not retried.
bool ask(KOB& kob, const std::optional<std::string>& text)
{
    ServerExchange& x = kob.exchange();
    // The order matters: nothing is sent without a text, and the response type counts only once an
    // answer has been read.
    return text && x.sendZULDCommand(*text, true) >= 0 && x.waitForAccepted() >= 0 &&
           x.responseType() == ZULDParser::SUCCESS;
}

bool present(const char* s)
{
    return s != nullptr && *s != '\0';
}

} // namespace

void QueryCommand::reply(KOB& kob, const char* status, const char* result)
{
    std::string text = "QUERY " + library + " " + volume + " COMPLETE, STATUS=" + status + ", RESULT=" + result;
    if (std::string(result) == "NOT_READY" || std::string(result) == "INTERNAL_ERROR") {
        // This call must not return, or a second reply would follow; execute relies on it too,
        // having no return after its NOT_READY and INTERNAL_ERROR replies.
        CommandHelpers::replyAndStop(kob, text);
    }
    Agent::sendQELResponse(kob, text);
}

void QueryCommand::execute(KOB& kob)
{
    logMessage("QueryCommand::execute():start");
    if (kob.getState() != KOB::INITIALIZED) {
        logMessage("QueryCommand::execute():wrong state");
        reply(kob, "UNDEFINED", "INTERNAL_ERROR");
    }
    ServerExchange& x = kob.exchange();
    if (!ask(kob, formatRequest("show task[\"%s\"] report[Volume.\"VolumeName\" Volume.\"CartridgeID\"] "
                                "match[streq(Volume.\"VolumeName\" \"%s\")];",
                                {x.makeTaskId(), volume}))) {
        reply(kob, "UNDEFINED", "NOT_READY");
    }
    if (!present(x.responseString(0))) {
        reply(kob, "UNDEFINED", "VOLUME_UNKNOWN");
        return;
    }
    const char* cartridge = x.responseString(1);
    if (!present(cartridge)) {
        // A volume on no cartridge is in no library.
        reply(kob, "NOT_IN_LIBRARY", "SUCCESS");
        logMessage("QueryCommand::execute():success");
        return;
    }
    // Copied because the pointer comes from the parser, which the next request's response clears.
    std::string cartridgeId = cartridge;
    if (!ask(kob, formatRequest("show task[\"%s\"] report[Cartridge.\"LibraryName\"] "
                                "match[streq(Cartridge.\"CartridgeID\" \"%s\")];",
                                {x.makeTaskId(), cartridgeId}))) {
        reply(kob, "UNDEFINED", "NOT_READY");
    }
    reply(kob, present(x.responseString(0)) ? "IN_LIBRARY" : "NOT_IN_LIBRARY", "SUCCESS");
    logMessage("QueryCommand::execute():success");
}
