// The open instances that turn library names into library descriptors.
#pragma once

#include "DaemonState.h"

#include <cstdint>

constexpr std::uint32_t LD_MASK = 0x0FFFFFFF;

// The new descriptor, or -1 without memory. op: the open's request number.
int OpenInstance(DaemonState& state, Library& library, std::uint32_t clientPid, std::uint8_t op,
                 std::uint32_t zmfNumber);
// 0, 19 (no instance with ld) or 12 (no open instances at all).
int CloseInstance(DaemonState& state, std::uint32_t ld, std::uint32_t clientPid);
OpenInstanceEntry* FindOpenInstance(DaemonState& state, std::uint32_t ld);
// Ends everything of the descriptor: its pending requests are answered with
// 43, its queued frames dropped, its event waits closed; then the instance
// goes.
void CloseDescriptor(DaemonState& state, OpenInstanceEntry& instance, std::uint32_t clientPid);
