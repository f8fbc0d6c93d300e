/*
 * Fills the fixed fields of the ended-order answer and its audit type; the completion details come
 * in through the CompletionDetails base.
 */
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
