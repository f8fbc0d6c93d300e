/* The public records must stay usable from C: this unit is compiled by the
 * C compiler only, so any C++ that slips into the headers breaks the build. */
#include "zuldRecords.h"
#include "zuldcapi.h"

static_assert(sizeof(zuldFailure) == 344, "failure layout as seen from C");

size_t zuldRecordsSeenFromC(const zuldLibrary* lib)
{
    return sizeof lib->lastFailure.u.d.s;
}
