// The readable form of one library event and of the library statistics.
// Every field is read inside its record: texts are printed up to their
// field's end when they hold no NUL.
#pragma once

#include "orvatl.h"

#include <cstdint>
#include <cstdio>

// The names of the set bits from 0x8000 down, each after the first on its
// own line behind `indent` blanks; "0000" when none is set.
void print_operational_states(FILE* out, std::uint16_t state, int indent);

// What follows "Request ID" for the event's code (nothing for a code the
// watcher does not know). Statistics events print their line only; the
// query is the watcher's.
void PrintEventDetails(FILE* out, const mtlewarg& event);

// The statistics reply of a query record (identification, then the
// counters that are not 0).
void PrintStatistics(FILE* out, const QueryArg& query);
