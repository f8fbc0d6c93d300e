/* Paging through the cartridges of one cartridge group in the order of their
 * last move, across calls and processes, with numbered cursors. A cursor
 * (sequence number) stands for the position after the last cartridge of a
 * page; the positions are kept in the process and, with an expiry time, as
 * attributes of the group on the server. Several instances share a group,
 * each drawing its numbers from its own part of the number space: the
 * numbers whose bits under the mask equal the instance id. Callable from C
 * and C++.
 *
 * Results beyond those of the exchange: 19 a PRSD5 call while another one
 * runs, zuldGetPRSD5 before zuldInitPRSD5, or no free sequence number; 2 a
 * missing argument or a cursor whose position is gone. */
#ifndef ZULDPRSD5_H
#define ZULDPRSD5_H

#include "zuldRecords.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The same type zuldcapi.h declares with the handle's fields. */
typedef struct zuldHandle* ZULDHandle;

/* The room zuldGetPRSD5 fills: the caller's carts hold this many records. */
#define ZULD_PRSD5_PAGE 100

/* Loads the positions stored on the group and sets the instance: its id,
 * its mask and the lifetime in seconds of the positions it makes. Call it
 * once before zuldGetPRSD5, and again to reload. */
int zuldInitPRSD5(ZULDHandle h, const char* group, unsigned int iID, unsigned int iMask, unsigned int timeout);
/* The next page after the position *seqNoRef stands for (0: from the start
 * of the group) into carts, their number into *numResults, and in *seqNoRef
 * the cursor of the new position (unchanged when nothing moved since). */
int zuldGetPRSD5(ZULDHandle h, const char* group, unsigned int* seqNoRef, zuldPRSD5* carts, unsigned int* numResults);
/* At most *nCarts cartridges that match selects, in that order (both
 * optional); *nCarts receives their number. */
int zuldGetPRSD5Cartridges(ZULDHandle h, long* nCarts, zuldPRSD5* carts, const char* match, const char* order);

#ifdef __cplusplus
}
#endif

#endif
