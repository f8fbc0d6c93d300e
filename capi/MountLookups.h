// The catalogue lookups of the mount family: each finds the object a mount,
// cancel, delete or eject acts on. A key that would have to be quoted in the
// match but cannot be gives 2 before anything is sent, whether it came from
// the caller or from an earlier answer.
#pragma once

#include <cstddef>
#include <string>

#include "zuldInternal.h"
#include "zuldRecords.h"

// An optional text that, when given, can go between double quotes.
bool isQuotableOrAbsent(const char* text);

// streq(Volume."VolumeName" "{volume}"); volume must be quotable.
std::string volumeNameMatch(const char* volume);

// The one cartridge whose PCL begins with pcl: 1, 26 when there are more,
// else the getter's status.
int lookupCartridge(ZULDHandle h, const char* pcl, zuldCartridge* cart);
// The volume of that name, and the volume on the cartridge of that PCL.
int lookupVolume(ZULDHandle h, const char* volume, zuldVolume* vol);
int lookupVolumeOnCartridge(ZULDHandle h, const char* pcl, zuldVolume* vol);
// The drive manager of an access handle, on host where when where is given.
int lookupDriveManager(ZULDHandle h, const char* access, const char* where, zuldDriveManager* dm);
// The one task that carries a client task id: 1, 26 when there are more.
int lookupTaskOfClient(ZULDHandle h, const char* clientTaskId, zuldTask* task);
int lookupTaskOfDriveAndCartridge(ZULDHandle h, const char* drive, const char* pcl, zuldTask* task);
// Physical mounts of that cartridge on that drive; 0 when they cannot be
// counted.
long countPhysicalMounts(ZULDHandle h, const char* drive, const char* pcl);

// The first value of the final answer in hand into buf (at most *len - 1
// characters and a NUL); *len receives the value's full length when it was
// cut. Nothing is written when buf or len is NULL; with *len 0 the buffer is
// not touched and *len receives the full length.
void copyFirstValue(ZULDHandle h, char* buf, std::size_t* len);
// The failure details into f when f is given and the answer in hand is the
// error answer of task tid; any other answer would describe another request.
void copyFailure(ZULDHandle h, const char* tid, zuldFailure* f);
