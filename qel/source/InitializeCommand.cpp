/*
 * Greets the backup server and, if it answers with a welcome, moves the agent from NEW to
 * INITIALIZED, the state the other commands require. Each failure sends a reply and stops the
 * agent.
 */
#include "QELCommand.h"

#include "Agent.h"
#include "AgentLog.h"
#include "CommandHelpers.h"
#include "KOB.h"

using AgentLog::logMessage;
using CommandHelpers::replyAndStop;

// 10 is the length of "INITIALIZE".
InitializeCommand::InitializeCommand(const std::string& line) : QELCommand(line), library(word(words(10), 0))
{
}

void InitializeCommand::execute(KOB& kob)
{
    const std::string head = "INITIALIZE " + library + " COMPLETE, RESULT=";
    logMessage("InitializeCommand::execute():start KOB Version:%s", ServerExchange::CLIENT_VERSION);
    if (kob.getState() == KOB::INVALID_CONFIGURATION) {
        logMessage("InitializeCommand::execute():invalid configuration");
        replyAndStop(kob, head + "INTERNAL_ERROR");
    }
    // A second INITIALIZE ends here too, since the first has moved the state on from NEW.
    if (kob.getState() != KOB::NEW) {
        logMessage("InitializeCommand::execute():wrong state");
        replyAndStop(kob, head + "INTERNAL_ERROR");
    }
    ServerExchange& x = kob.exchange();
    std::optional<std::string> hello = x.buildHello();
    if (!hello) {
        logMessage("InitializeCommand::execute():a setting holds a double quote, backslash or \";\"");
        replyAndStop(kob, head + "NOT_READY");
    }
    logMessage("Send hello command");
    // The tests run left to right: the response is read only after a successful send, and its type
    // is looked at only after a successful read.
    if (x.sendZULDCommand(*hello, false) < 0 || x.getZULDResponse() < 0 || x.responseType() != ZULDParser::WELCOME) {
        replyAndStop(kob, head + "NOT_READY");
    }
    Agent::sendQELResponse(kob, head + "SUCCESS");
    kob.setState(KOB::INITIALIZED);
    logMessage("InitializeCommand::execute():success");
}
