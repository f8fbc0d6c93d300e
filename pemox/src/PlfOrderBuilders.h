// Builders of the library orders (message 0x31), one per order: each reads
// its parameters from the command's request record, fills the frame and
// traces its line into the library's trace. Records are as long as their
// request's record length, which the request handlers guarantee.
#pragma once

#include "DaemonState.h"

void BuildMount(DaemonState& state, Library& library, UserCommand& command);
void BuildDemount(DaemonState& state, Library& library, UserCommand& command);
void BuildLsvc(DaemonState& state, Library& library, UserCommand& command);
void BuildLsdc(DaemonState& state, Library& library, UserCommand& command);
void BuildCancel(DaemonState& state, Library& library, UserCommand& command);
void BuildAudit(DaemonState& state, Library& library, UserCommand& command);
void BuildReleaseCategory(DaemonState& state, Library& library, UserCommand& command);
void BuildReserveCategory(DaemonState& state, Library& library, UserCommand& command);
void BuildSetCategoryAttr(DaemonState& state, Library& library, UserCommand& command);
void BuildLavi(DaemonState& state, Library& library, UserCommand& command);
void BuildLsva(DaemonState& state, Library& library, UserCommand& command);
// Read subsystem data of the record's data type (1 to 10); 0, or EINVAL
// (nothing built) for any other data type.
int BuildPrsd(DaemonState& state, Library& library, UserCommand& command);
