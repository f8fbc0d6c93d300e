// Completion-code and error texts of the daemon's trace and error log, and
// the event code of an error-recovery action.
#pragma once

#include <string>

constexpr int COMPLETION_CODE_COUNT = 49;
// A library completion value that has no completion code.
constexpr int UNDEFINED_COMPLETION = -1;

extern const char* const CompletionCodeTexts[COMPLETION_CODE_COUNT];

// "cc - %d %s" for 0 to 48, "cc - Undefined Completion Code" for -1 (and,
// rather than reading outside the table, for any other value).
std::string CompletionCodeText(int code);
// The system's text, or for values beyond the system's list the daemon's
// own texts of the network errors, else "Error %d".
std::string ErrnoText(int value);
// 0 to 40 for ERA 0x60 to 0x88, else 41.
int EraEventCode(int era);
