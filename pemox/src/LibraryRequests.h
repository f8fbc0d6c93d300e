// The requests a library carries out: each is checked (library state,
// device, parameters), has its frame built and is queued behind the
// library's lock, after one pattern with one table of its members.
#pragma once

#include "DaemonState.h"

#include <cstdint>

enum class StateCheck : std::uint8_t {
    Online,          // orders of the PLF family
    NotInitialising, // ZMF messages and the LSVA and LAVI orders
};

enum class DeviceCheck : std::uint8_t {
    Named,      // the record's deviceNumber
    Any,        // any device of the client
    QueryData,  // sub-command 6 names its device, the others take any
    Interrupts, // interrupt codes 12, 16, 17 and 0xFF03 name their device
};

struct LibraryRequest {
    std::uint8_t op;
    const char* name;
    StateCheck state;
    DeviceCheck device;
    std::uint32_t frameLength;
    std::uint32_t traceLength;
    bool completeAtSend;
};

const LibraryRequest* FindLibraryRequest(unsigned op);
// 0 when the request is on its way (its answer comes later); else the
// record's cc is set and the errno-style reason returned: 2 library state,
// 19 device, 22 parameter, 5 build or queue failure.
int HandleLibraryRequest(DaemonState& state, Library& library, UserCommand& command, const LibraryRequest& request);
