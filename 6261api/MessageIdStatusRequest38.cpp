/*
 * Answers a status query by turning the asked message id into a task id, looking that up in the
 * keeper and mapping the status to one of two response classes. A running task gets the 4802
 * format; any other status, an unknown task included, gets the 4810 format with volume serial,
 * category and message code. Both paths disconnect before sending and ignore the result of the
 * send, so execute returns 0 either way.
 */
#include "MessageIdStatusRequest38.h"

#include "CategoryMove.h"
#include "CompletionResponse.h"
#include "MessageIdStatusResponse4802.h"
#include "MessageIdStatusResponse4810.h"
#include "PLFCommand.h"
#include "ServerErrorTrace.h"
#include "ZULDInterface.h"
#include "zuldService.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int OPERATION_EJECT = 3;

} // namespace

std::uint32_t MessageIdStatusRequest38::getStatusMessageId() const
{
    return getUnsigned(STATUS_MESSAGE_ID, 4);
}

// The text is the lookup key, so it must match the one the task was started under: lower-case hex
// without leading zeros, such as 0xab12 for 0x0000AB12.
std::string MessageIdStatusRequest38::taskIdOf(std::uint32_t messageId)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned int>(messageId));
    return text;
}

// Sets format first, so the default branch has one too. Status 3 gives 4802 with 0x03, status 5
// gives 4810 with 0x00, and status 0 falls to the default, 4810 with 0x40. The error code counts
// for a failed task alone.
byte MessageIdStatusRequest38::completionCodeFor(int status, int errorCode, byte& format)
{
    format = MessageIdStatusResponse4810::FORMAT;
    switch (status) {
    case TASK_RUNNING:
        format = MessageIdStatusResponse4802::FORMAT;
        return CC_RUNNING;
    case TASK_SUCCESS:
        return CC_COMPLETED;
    case TASK_FAILED:
        return CompletionResponse::completionCode(status, errorCode, CC_FAILED);
    case TASK_CANCELLED:
        return CC_CANCELLED;
    default:
        return CC_FAILED;
    }
}

// An operation other than unmount or eject is reported as a mount.
byte MessageIdStatusRequest38::messageCodeFor(int operation)
{
    switch (operation) {
    case TaskIdKeeper::kUnmount:
        return MessageIdStatusResponse4810::DEMOUNT_COMPLETE;
    case OPERATION_EJECT:
        return MessageIdStatusResponse4810::EJECT_COMPLETE;
    default:
        return MessageIdStatusResponse4810::MOUNT_COMPLETE;
    }
}

int MessageIdStatusRequest38::execute()
{
    Trace* trace = Trace::getInstance();
    const std::uint32_t asked = getStatusMessageId();
    int errorCode = 0;
    // Stands if the lookup leaves the operation unset; the answer then carries the mount message
    // code.
    int operation = TaskIdKeeper::kMount;
    trace->write("Start-MessageId Status(%d): %d - %d - 0x%x", getOrigin(), getDestination(), getDrive(),
                 static_cast<unsigned int>(asked));

    ZULDInterface zuld;
    ZULDHandle handle = zuld.getHandle();
    const int connected = zuld.connect();
    // A failed connect is traced but does not end the request: the status from the lookup below
    // still decides an answer for the host.
    if (connected != ZULD_OK) {
        traceServerError(handle, connected, "connecting to Zuld");
    }

    const std::string taskId = taskIdOf(asked);
    // The extra zero byte ends the name even if the keeper fills all 64 bytes it is offered.
    char volume[VOLUME_BUFFER_SIZE + 1] = {};
    std::size_t volumeLength = VOLUME_BUFFER_SIZE;
    const int status =
        zuldGetTaskIdStatus(handle, taskId.c_str(), &errorCode, &operation, volume, &volumeLength, nullptr, nullptr);
    trace->write("Status MessageId %s = %d - %d", taskId.c_str(), status, errorCode);

    byte format = 0;
    const byte cc = completionCodeFor(status, errorCode, format);
    // A running task is answered without volume data, so this path skips the volume lookup.
    if (format == MessageIdStatusResponse4802::FORMAT) {
        MessageIdStatusResponse4802 response;
        fillStatus(response, asked);
        response.setMessageCode(MessageIdStatusResponse4802::STATUS_MESSAGE_CODE);
        response.setCompletionCode(cc);
        trace->write("Stop-MessageId Status(%d): format(0x02) cc(0x%x) - %d - %d - 0x%x", getOrigin(), cc,
                     getDestination(), getDrive(), static_cast<unsigned int>(asked));
        zuld.disconnect();
        sendAnswer(response);
        return 0;
    }

    if (status != TASK_SUCCESS && status != TASK_FAILED && status != TASK_CANCELLED) {
        trace->write("MessageId %s not known: answered as failed", taskId.c_str());
    }
    MessageIdStatusResponse4810 response;
    fillStatus(response, asked);
    zuldVolume found;
    bool haveVolume = false;
    // The record is fetched for its category, and this must happen while the handle is still
    // connected.
    if (status == TASK_SUCCESS) {
        const int result = PLFCommand::getVolumeByName(handle, volume, found);
        haveVolume = result == ZULD_OK;
        if (!haveVolume) {
            traceServerError(handle, result, "getting volume " + std::string(volume));
        }
    }
    // Without a record the keeper's own name is reported, which is empty if the lookup wrote none,
    // together with UNKNOWN_CATEGORY.
    const char* volser = haveVolume ? found.name : volume;
    response.setOperationVolser(volser);
    response.setVisibleVolser(volser);
    response.setVolserCategory(haveVolume ? CategoryMove::categoryOf(found.group) : UNKNOWN_CATEGORY);
    response.setMessageCode(messageCodeFor(operation));
    response.setCompletionCode(cc);
    trace->write("Stop-MessageId Status(%d): format(0x10) cc(0x%x) - %d - %d - 0x%x", getOrigin(), cc, getDestination(),
                 getDrive(), static_cast<unsigned int>(asked));
    zuld.disconnect();
    sendAnswer(response);
    return 0;
}

// Takes a new message id from the host's sequence, so call it once per answer. Message and
// completion codes are left to execute.
void MessageIdStatusRequest38::fillStatus(MessageIdStatusResponse& response, std::uint32_t askedId) const
{
    fillResponseHeader(response);
    response.setDrive(getDrive());
    response.setReqMessageId(askedId);
}
