/* The changer driver's records compile as C, with their layout checks, in
 * the 64-bit build and (as a separate test) in a 32-bit one, where the
 * 32-bit forms are the build's own. */
#include "SmcDriverRecords.h"

#if UINTPTR_MAX > 0xFFFFFFFFu
_Static_assert(SMC_ELEMENT_STATUS == SMC_ELEMENT_STATUS_64, "64-bit build uses the 64-bit element status");
#else
_Static_assert(SMC_ELEMENT_STATUS == SMC_ELEMENT_STATUS_32, "32-bit build uses the 32-bit element status");
_Static_assert(sizeof(smc_drive_ids) == 8, "32-bit drive identifiers request");
_Static_assert(sizeof(smc_control_paths) == 2564, "32-bit control paths");
#endif

unsigned smcSenseKeyFromC(const smc_request_sense* sense)
{
    return smc_sense_key(sense);
}
