// The library definitions file: one library per line, reached by one to
// four IPv4 addresses or by a serial line.
#pragma once

#include "DaemonRecords.h"
#include "DaemonState.h"

#include <string>

// 0, or -1 with errno set (never 0) when the file cannot be read or a
// definition is refused; the libraries read so far stay in the list.
int ReadConfiguration(DaemonState& state, const std::string& path);
// The first library whose name equals name over the first 32 characters,
// letters compared without case; null when there is none.
Library* FindLibrary(DaemonState& state, const char* name);
void AppendLibrary(DaemonState& state, Library* library);
// A name that may stand in a ring-file path: letters, digits, '-', '_' and
// '.', at most 31 characters, neither "." nor "..".
bool IsPlainLibraryName(const char* name);
