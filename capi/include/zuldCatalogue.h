/* Requests that read and change the server's object catalogue: counting
 * objects, reading ranges of them into records, reading and writing single
 * attributes, creating and deleting objects, allocating volumes and moving
 * cartridges between groups and slots. Callable from C and C++.
 *
 * Common arguments: start is the number of the first object wanted,
 * counting from 1 (0 counts as 1); a count pointer holds on entry the number
 * of records the caller's array has room for and on return the number
 * filled; match and order are expressions of the server's query language,
 * sent as written (NULL: no match, and the getter's default order). Names,
 * PCLs, attribute names and values must not hold a double quote, a backslash
 * or ';' (status 2, nothing is sent).
 *
 * Results beyond those of the exchange: 10 nothing matched (a getter then
 * sets the count to 0), 12 the count pointer is NULL or the count is not
 * positive, 13 a record array, buffer or key argument is missing, 26 the
 * cartridge of a slot move is not unique. A buffer with its length receives
 * at most length-1 characters and a NUL (nothing at all with a length of 0);
 * a reader with a length pointer sets it to the value's full length when the
 * value was cut. */
#ifndef ZULDCATALOGUE_H
#define ZULDCATALOGUE_H

#include <stddef.h>

#include "zuldRecords.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The same type zuldcapi.h declares with the handle's fields. */
typedef struct zuldHandle* ZULDHandle;

int zuldGetSingleAttribute(ZULDHandle h, const char* match, const char* obj, const char* attr, char* buffer,
                           size_t buflen);

int zuldGetNumCartridges(ZULDHandle h, long* n, const char* match);
int zuldGetNumCartridgeGroups(ZULDHandle h, long* n, const char* match);
int zuldGetNumSlots(ZULDHandle h, long* n, const char* match);
int zuldGetNumSlotGroups(ZULDHandle h, long* n, const char* match);
int zuldGetNumDrives(ZULDHandle h, long* n, const char* match);
int zuldGetNumDriveManagers(ZULDHandle h, long* n, const char* match);
int zuldGetNumLibraries(ZULDHandle h, long* n, const char* match);
int zuldGetNumVolumes(ZULDHandle h, long* n, const char* match);

int zuldGetCartridges(ZULDHandle h, long start, long* n, zuldCartridge* cartridges, const char* match,
                      const char* order);
int zuldGetCartridgeGroups(ZULDHandle h, long start, long* n, zuldCartridgeGroup* groups, const char* match,
                           const char* order);
int zuldGetSlots(ZULDHandle h, long start, long* n, zuldSlot* slots, const char* match, const char* order);
int zuldGetSlotGroups(ZULDHandle h, long start, long* n, zuldSlotGroup* groups, const char* match, const char* order);
int zuldGetDrives(ZULDHandle h, long start, long* n, zuldDrive* drives, const char* match, const char* order);
/* As zuldGetDrives; the server reads the element and sense data anew. */
int zuldGetDrivesEx(ZULDHandle h, long start, long* n, zuldDrive* drives, const char* match, const char* order);
int zuldGetDMDrives(ZULDHandle h, long start, long* n, zuldDMDrive* drives, const char* match, const char* order);
int zuldGetDriveManagers(ZULDHandle h, long start, long* n, zuldDriveManager* managers, const char* match,
                         const char* order);
int zuldGetLibraries(ZULDHandle h, long start, long* n, zuldLibrary* libraries, const char* match, const char* order);
int zuldGetVolumes(ZULDHandle h, long start, long* n, zuldVolume* volumes, const char* match, const char* order);
int zuldGetApplication(ZULDHandle h, long start, long* n, zuldApplication* applications, const char* match,
                       const char* order);
int zuldGetAi(ZULDHandle h, long start, long* n, zuldAi* instances, const char* match, const char* order);
int zuldGetDGA(ZULDHandle h, long start, long* n, zuldDGA* links, const char* match, const char* order);
int zuldGetCGA(ZULDHandle h, long start, long* n, zuldCGA* links, const char* match, const char* order);
int zuldGetAttributeFromDrives(ZULDHandle h, long start, long* n, const char* attrname, zuldAttributeFromDrives* attrs,
                               const char* match, const char* order);
int zuldGetAttributeFromCartridges(ZULDHandle h, long start, long* n, const char* attrname,
                                   zuldAttributeFromCartridges* attrs, const char* match, const char* order);

/* The setters change every object whose key matches exactly. */
int zuldSetCartridgeAttribute(ZULDHandle h, const char* pcl, const char* attrName, const char* value);
int zuldSetDriveAttribute(ZULDHandle h, const char* driveName, const char* attrName, const char* value);
int zuldSetLibraryAttribute(ZULDHandle h, const char* libName, const char* attrName, const char* value);
int zuldSetVolumeAttribute(ZULDHandle h, const char* volName, const char* attrName, const char* value);
/* The attribute of the first object whose key matches exactly; status 1
 * also when the value was cut or absent. */
int zuldGetCartridgeAttribute(ZULDHandle h, const char* pcl, const char* attrName, char* buffer, size_t* buflen);
int zuldGetDriveAttribute(ZULDHandle h, const char* driveName, const char* attrName, char* buffer, size_t* buflen);
int zuldGetLibraryAttribute(ZULDHandle h, const char* libName, const char* attrName, char* buffer, size_t* buflen);
int zuldGetVolumeAttribute(ZULDHandle h, const char* volName, const char* attrName, char* buffer, size_t* buflen);

/* name is a regular expression: every drive whose name contains it. */
int zuldEnableDrive(ZULDHandle h, const char* name);
int zuldDisableDrive(ZULDHandle h, const char* name);
int zuldEnableLibrary(ZULDHandle h, const char* name);
int zuldDisableLibrary(ZULDHandle h, const char* name);

/* Every cartridge whose PCL begins with cartPCL. */
int zuldMoveToCartridgeGroup(ZULDHandle h, const char* cartPCL, const char* group);
/* match is a regular expression: every drive whose name contains it. */
int zuldMoveToDriveGroup(ZULDHandle h, const char* match, const char* group);
/* Every cartridge that match selects; order is optional. */
int zuldK48MoveToCartridgeGroup(ZULDHandle h, const char* group, const char* match, const char* order);

/* scratch not 0 makes a scratch pool; a priority outside 1 to 1000 is sent
 * as 1000. */
int zuldCreateCartridgeGroup(ZULDHandle h, const char* name, int scratch, int priority);
/* A priority outside 0 to 1000 is sent as 1000. */
int zuldCreateDriveGroup(ZULDHandle h, const char* name, int priority);
int zuldCreateApplication(ZULDHandle h, const char* appName);
/* admin ZULD_PRIVILEGE_ADMIN makes an administrator, any other value a
 * standard instance. */
int zuldCreateAi(ZULDHandle h, const char* appName, const char* aiName, int admin);
int zuldCreateDGA(ZULDHandle h, const char* dgName, const char* appName);
int zuldCreateCGA(ZULDHandle h, const char* cgName, const char* appName);

int zuldDeleteApplication(ZULDHandle h, const char* appName);
/* Also the numbered instances aiName:<digit>... of the application. */
int zuldDeleteAi(ZULDHandle h, const char* appName, const char* aiName);
int zuldDeleteDGA(ZULDHandle h, const char* dgName, const char* appName);
int zuldDeleteCGA(ZULDHandle h, const char* cgName, const char* appName);

/* The cartridge is chosen by pcl when given, else by cartridge type when
 * given, else by the server. */
int zuldAllocateVolume(ZULDHandle h, const char* volname, const char* pcl, const char* type);
int zuldDeallocateVolume(ZULDHandle h, const char* name);

/* The one cartridge whose PCL begins with cartPCL goes to the slot group;
 * f, when given, receives the details of an error answer to the move. */
int zuldMoveToSlotGroup(ZULDHandle h, const char* cartPCL, const char* group, zuldFailure* f);
/* from and to are slot names; only the text after their last dash is sent. */
int zuldMove(ZULDHandle h, const char* libName, const char* from, const char* to, zuldFailure* f);

#ifdef __cplusplus
}
#endif

#endif
