// The library's completion codes as the clients' completion codes, the
// error-recovery action each failure stands for, and the ERA texts of the
// error log.
#pragma once

#include "DaemonState.h"

#include <cstdint>

// 0-3, 18, 4-6, 7-17, 47; 0xFFFFFFFF for a library code without mapping.
std::uint32_t MapLibraryCompletion(std::uint8_t libraryCode);
// The ERA a failed completion reports, or 0 for none.
std::uint8_t CompletionEra(std::uint32_t completionCode);
// The text of an ERA, or null.
const char* EraText(std::uint8_t era);
// Syslogs "ERROR on <library>, volume <volser>, ERA <era> <text>" (without
// the volume when volser is null or blank) when the ERA has a text.
void ReportEra(Library& library, std::uint8_t era, const std::uint8_t* ebcdicVolser);
