// The event watcher's fixed texts: completion codes in its own wording, the
// operational-state bit names, the texts of the simple event codes and the
// labels of the statistics counters.
#pragma once

#include <cstddef>
#include <cstdint>

// The row of code 0 to 48, "Undefined completion code." for any other.
const char* completion_code_text(std::uint32_t code);

// Name of operational-state bit `bit` (15 = 0x8000 down to 0 = 0x0001).
const char* OperationalStateName(int bit);

// The line of an event code that is printed as one fixed line (codes 0 to
// 40); null for the codes printed in detail, or not at all.
const char* SimpleEventText(std::uint32_t code);

constexpr std::size_t STATISTICS_COUNTERS = 45;
// Label of counter i, in reply order.
const char* StatisticsLabel(std::size_t counter);
