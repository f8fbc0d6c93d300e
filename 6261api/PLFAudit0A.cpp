/*
 * Answers an audit order from one catalogue lookup by volume name. execute refuses with an ERA
 * code when the server cannot be reached or the lookup fails; otherwise it accepts and, if a
 * completion message is wanted, calls sendAuditComplete with the record found. No server task is
 * started, so there is no wait entry and no postExecute here.
 */
#include "PLFAudit0A.h"

#include "AuditCompleteResponse22.h"
#include "InitialResponse41.h"
#include "PLFRequest31.h"
#include "ServerErrorTrace.h"
#include "ZULDInterface.h"
#include "zuldService.h"

#include <cstring>
#include <string>

int PLFAudit0A::execute()
{
    Trace* trace = Trace::getInstance();
    const bool required = messageRequired();
    InitialResponse41 response;
    prepareInitialResponse(response);
    traceMessageNotRequired();

    ZULDInterface zuld;
    ZULDHandle handle = zuld.getHandle();
    if (!connectServer(zuld)) {
        return answer(response, InitialResponse41::ERA_NOT_CONNECTED);
    }

    const std::string volser = getVolserText();
    trace->write("Audit volume %s", volser.c_str());
    echoVolser(response);
    zuldVolume volume;
    const int result = getVolumeByName(handle, volser.c_str(), volume);
    if (result != ZULD_OK) {
        traceServerError(handle, result, "getting volume " + volser);
        return answer(response, InitialResponse41::ERA_VOLUME_NOT_FOUND);
    }
    // The acceptance goes out first, so the initial response precedes the completion message.
    answer(response, InitialResponse41::ERA_ACCEPTED);
    if (required) {
        sendAuditComplete(volume);
    }
    return 0;
}

void PLFAudit0A::sendAuditComplete(const zuldVolume& volume) const
{
    AuditCompleteResponse22 complete;
    plfRequest->fillCompletion(complete);
    complete.setVolume(&volume);
    complete.setCompletionCode(CompletionResponse::CC_COMPLETED);
    plfRequest->sendAnswer(complete);
}
