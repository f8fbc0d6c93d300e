// Builders of the virtual-tape-server (ZMF) messages the daemon sends for
// its clients or for itself: each reads the request's record and fills the
// frame; copies beyond numBytes are built but not sent.
#pragma once

#include "DaemonState.h"

void BuildBcmd(DaemonState& state, Library& library, UserCommand& command);      // 0xA0
void BuildBintr(DaemonState& state, Library& library, UserCommand& command);     // 0xA2
void BuildBlog(DaemonState& state, Library& library, UserCommand& command);      // 0xA4
void BuildBdone(DaemonState& state, Library& library, UserCommand& command);     // 0xA6
void BuildBresponse(DaemonState& state, Library& library, UserCommand& command); // 0xA8
void BuildBcmdAa(DaemonState& state, Library& library, UserCommand& command);    // 0xAA
void BuildBcmdAc(DaemonState& state, Library& library, UserCommand& command);    // 0xAC
void BuildBcmdAe(DaemonState& state, Library& library, UserCommand& command);    // 0xAE
