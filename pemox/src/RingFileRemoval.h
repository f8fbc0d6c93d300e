// Removal of every trace ring file of a log folder.
#pragma once

#include <cstdio>
#include <string>

// Unlinks each "*_atl.log" of logDirectory (names as a shell's pattern
// matches them, never a leading dot), with no shell in between; a file that
// cannot be removed is named on err. 0, or 1 when any removal failed.
int RemoveRingFiles(const std::string& logDirectory, FILE* err);
