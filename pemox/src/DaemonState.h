// Everything the one thread of the daemon works on. One instance lives in
// main; every operation is handed the state it needs.
#pragma once

#include "DaemonOptions.h"
#include "DaemonRecords.h"
#include "DaemonTrace.h"
#include "RecordAllocator.h"
#include "TimerList.h"
#include "TraceRing.h"

#include <poll.h>
#include <signal.h>
#include <string>

// The fixed paths, each under the root prefix.
struct DaemonPaths {
    std::string definitions; // "/etc/orvatl.conf"
    std::string pidFile;     // "/etc/orvatl.pid"
    std::string socket;      // "/etc/.6261sock"
    std::string logDir;      // "/var/log/", trace rings and dump files
    std::string dumpfmt;     // "/bin/dumpfmt"

    static DaemonPaths rooted();
    // Every path inside one folder (tests).
    static DaemonPaths under(const std::string& root);
};

constexpr int POLL_SET_SIZE = 16;

struct DaemonState {
    DaemonState(const DaemonOptions& options, const DaemonPaths& paths);
    // Releases the libraries and open instances with the records on their
    // lists; while the daemon runs nothing of them is freed.
    ~DaemonState();
    DaemonState(const DaemonState&) = delete;
    DaemonState& operator=(const DaemonState&) = delete;

    DaemonOptions options;
    DaemonPaths paths;
    RecordAllocator allocator;
    TraceRing ring;
    DaemonTrace trace;
    Library qotrd{}; // daemon-wide trace lines
    Library zmf{};   // virtual-tape-server opens and event waits
    TimerList timers;
    // The wait for a library's answer (timer 42): RESPONSE_SECONDS unless
    // the start-up setting shortened it.
    int responseSeconds = RESPONSE_SECONDS;

    Library* libraries = nullptr;
    OpenInstanceEntry* openInstances = nullptr;
    int openCount = 0;
    std::uint32_t lastLd = 0; // the library descriptor handed out last
    // The library link the request handlers queue their frames on; without
    // one, requests for a library are answered with an I/O failure.
    class RequestLink* requestLink = nullptr;

    pollfd pollSet[POLL_SET_SIZE]{};
    int pollCount = 0;
    int libraryListener = -1;
    int clientListener = -1;
    sigset_t waitingMask{};

    bool exitFlag = false;
    // The loop's return value once exitFlag is set: 0 for a requested stop,
    // an errno value when the loop could not go on.
    int exitStatus = 0;
    int dumpCounter = 1;
};
