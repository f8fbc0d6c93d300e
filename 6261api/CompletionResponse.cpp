/*
 * Fills the parts common to all completion messages. The constructor writes the fixed bytes, the
 * setters then add the order's outcome, and execute sets the count. A task's end is translated
 * separately by a static function, whose result the caller stores.
 */
#include "CompletionResponse.h"

#include "CategoryMove.h"

namespace {

// API status of a failed task (from the server's message id) and the
// completion code the host understands for it.
struct FailureCode {
    int returnCode;
    byte completionCode;
};

// Consulted only for tasks that neither succeeded nor were cancelled.
constexpr FailureCode failureCodes[] = {
    {7, 0x23},  {10, 0x43}, {17, 0x49}, {19, 0x40}, {20, 0x43},
    {21, 0x62}, {22, 0x62}, {23, 0x62}, {24, 0x64}, {25, 0x66},
};

// What a host is told when no volume is known for the ended order.
constexpr const char* UNKNOWN_VOLSER = "@@@@@@";
constexpr std::uint16_t UNKNOWN_CATEGORY = 0xFF00;

} // namespace

CompletionResponse::CompletionResponse(byte type, byte messageCode)
{
    setType(type);
    setDrive(LmFrame::NO_DRIVE);
    data[LENGTH] = 0x00;
    data[LENGTH + 1] = LENGTH_VALUE;
    data[LENGTH + 2] = LmFrame::Completion::LENGTH_TRAILER;
    data[MESSAGE_CODE] = messageCode;
    data[MESSAGE_FLAGS] = DEFAULT_MESSAGE_FLAGS;
}

int CompletionResponse::execute()
{
    setNumBytes(NUM_BYTES);
    return 0;
}

void CompletionResponse::setVolume(const zuldVolume* volume)
{
    const char* volser = volume != nullptr ? volume->name : UNKNOWN_VOLSER;
    setOperationVolser(volser);
    setVisibleVolser(volser);
    // The category is parsed from the group's name, so a volume in group "0x100" reports 0x0100.
    setVolserCategory(volume != nullptr ? CategoryMove::categoryOf(volume->group) : UNKNOWN_CATEGORY);
}

void CompletionResponse::setRequestMessageId(std::uint32_t id)
{
    setUnsigned(REQUEST_MESSAGE_ID, 4, id);
}

void CompletionResponse::setMessageFlags(byte flags)
{
    data[MESSAGE_FLAGS] = flags;
}

void CompletionResponse::setAddCompletionInfo(byte info)
{
    data[ADD_COMPLETION_INFO] = info;
}

byte CompletionResponse::completionCode(int status, int returnCode, byte otherwise)
{
    if (status == TASK_SUCCESS) {
        return CC_COMPLETED;
    }
    if (status == TASK_CANCELLED) {
        return CC_CANCELLED;
    }
    // The status is checked first, so a cancelled task gives 0x23 whatever its returnCode. A
    // failure with returnCode 24 gives 0x64; one with 99 matches no row and gives the caller's
    // fallback.
    for (const FailureCode& f : failureCodes) {
        if (f.returnCode == returnCode) {
            return f.completionCode;
        }
    }
    return otherwise;
}
