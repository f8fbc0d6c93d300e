// Internal pieces of the mount family shared by its units and its tests.
#pragma once

#include <cstddef>

#include "zuldInternal.h"
#include "zuldRecords.h"

// The volume and cartridge mounts themselves, after the lookups of the
// public mount functions.
int zuldMountVolumeKernel(ZULDHandle h, const char* name, const char* drive, char* handleBuf, std::size_t* buflen,
                          const char* where, int blocking, int wait, const char* taskId, zuldFailure* f,
                          int accessMode);
int zuldMountCartridge_(ZULDHandle h, const char* pcl, const char* drive, char* driveBuf, std::size_t* buflen,
                        const char* where, int blocking, int wait, const char* taskId, zuldFailure* f, int accessMode);

// After a device error the cartridge goes back to a slot on its own; these
// wait (at most 180 seconds) until a slot holds it: true once one does.
bool waitForErrorRecovery(ZULDHandle h, const char* vol);
bool waitForCartridgeSlot(ZULDHandle h, const char* pcl);

// Seconds a recovery wait sleeps between its polls, and the number of polls.
constexpr unsigned kRecoveryPollSleep = 30;
constexpr int kRecoveryPolls = 6;

// A mount that the server would not cancel: polls for its physical mount
// before the drive is unmounted.
constexpr unsigned kCancelPollSleep = 10;
constexpr int kCancelPolls = 10;
