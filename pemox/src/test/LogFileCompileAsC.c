/* The ring file layout compiles as C, with its size checks. */
#include "LogFile.h"

size_t logFileRecordOffset(int slot)
{
    return (size_t)LOG_RECORD_OFFSET(slot);
}
