#pragma once

#include <windows.h>

#include <string>

// The depth-first walk of the registry's SCSI device map that the drive
// lister prints from: every key below the start is visited, its subkeys
// before its own values, and a tape unit's line goes to standard output.
// Nothing ends the walk early.

// Opens HKEY_LOCAL_MACHINE\path for reading and walks it; a key that cannot
// be opened is skipped.
void openDeviceMapKey(const std::string& path);

// Walks the open key `key`, whose path below HKEY_LOCAL_MACHINE is `path`.
void walkDeviceMapKey(const std::string& path, HKEY key);
