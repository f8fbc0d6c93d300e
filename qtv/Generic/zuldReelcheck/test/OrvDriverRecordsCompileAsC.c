/* The driver's records must stay usable from C. */
#include "OrvDriverRecords.h"

unsigned orv_records_sense_key(const struct orv_request_sense* record)
{
    return orv_sense_key(record);
}
