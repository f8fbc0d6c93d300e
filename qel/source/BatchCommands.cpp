/*
 * Answers the two batch commands without contacting the server: both pass their reply text to
 * answer, which checks the state and writes the result.
 */
#include "QELCommand.h"

#include "Agent.h"
#include "AgentLog.h"
#include "CommandHelpers.h"

namespace {

void answer(KOB& kob, const char* name, const std::string& reply)
{
    AgentLog::logMessage("%s::execute():start", name);
    // Does not return unless the agent is initialised, so SUCCESS below implies that state.
    CommandHelpers::requireInitialized(kob, name, reply + "INTERNAL_ERROR");
    if (Agent::sendQELResponse(kob, reply + "SUCCESS") < 0) {
        Agent::stopAgent();
    }
    AgentLog::logMessage("%s::execute():success", name);
}

} // namespace

void BeginBatchCommand::execute(KOB& kob)
{
    answer(kob, "BeginBatchCommand", "BEGIN BATCH COMPLETE, RESULT=");
}

void EndBatchCommand::execute(KOB& kob)
{
    answer(kob, "EndBatchCommand", "END BATCH COMPLETE, RESULT=");
}
