// The pid file and its lock, which keep a second copy of the daemon from
// loading. The file stays open and locked for the life of the daemon.
#pragma once

#include "DaemonState.h"

enum class PidLock { Locked, AlreadyLoaded, Failed };

// Opens and locks the pid file; on Locked *fd is the open file. Failed
// leaves errno set (after its syslog line and trace).
PidLock LockPidFile(DaemonState& state, int* fd);
// Replaces the file's content with "<pid> \n"; 0 or an errno value.
int WritePid(int fd);
