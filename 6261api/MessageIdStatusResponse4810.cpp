#include "MessageIdStatusResponse4810.h"

MessageIdStatusResponse4810::MessageIdStatusResponse4810() : MessageIdStatusResponse(FORMAT, LENGTH_VALUE)
{
}

int MessageIdStatusResponse4810::execute()
{
    setNumBytes(NUM_BYTES);
    return 0;
}

void MessageIdStatusResponse4810::setAuditType(byte type)
{
    data[AUDIT_TYPE] = type;
}

void MessageIdStatusResponse4810::setCompletionCode(byte code)
{
    data[COMPLETION_CODE] = code;
}

byte MessageIdStatusResponse4810::getCompletionCode() const
{
    return data[COMPLETION_CODE];
}

void MessageIdStatusResponse4810::setOperationFlags(byte flags)
{
    data[OPERATION_FLAGS] = flags;
}

void MessageIdStatusResponse4810::setVolserCategory(std::uint16_t category)
{
    setUnsigned(VOLSER_CATEGORY, 2, category);
}

void MessageIdStatusResponse4810::setOperationVolser(const char* volser)
{
    setEbcdicText(OPERATION_VOLSER, volser, VOLSER_SIZE);
}

void MessageIdStatusResponse4810::setVisibleVolser(const char* volser)
{
    setEbcdicText(VISIBLE_VOLSER, volser, VOLSER_SIZE);
}
