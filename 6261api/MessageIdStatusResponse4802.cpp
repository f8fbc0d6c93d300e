/*
 * Fills the fixed fields of the running-order answer: the constructor hands format and length to
 * the base, execute sets the count.
 */
#include "MessageIdStatusResponse4802.h"

MessageIdStatusResponse4802::MessageIdStatusResponse4802() : MessageIdStatusResponse(FORMAT, LENGTH_VALUE)
{
}

int MessageIdStatusResponse4802::execute()
{
    setNumBytes(NUM_BYTES);
    return 0;
}

void MessageIdStatusResponse4802::setCompletionCode(byte code)
{
    data[COMPLETION_CODE] = code;
}
