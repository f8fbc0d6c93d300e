// Trace lines of the daemon: "%-14s %5d: %s\n" with the writing module's
// name and the line in it, into a target's ring; and hex dumps of frames
// and client records.
#pragma once

#include "DaemonRecords.h"
#include "TraceRing.h"

#include <cstddef>

// Each source file names its module once: static constexpr const char*
// TRACE_MODULE = "qotrd"; then QTRACE(trace, target, "format", ...).
#define QTRACE(trace, target, ...) (trace).line((target), TRACE_MODULE, __LINE__, __VA_ARGS__)

class DaemonTrace {
public:
    // Without the debug trace, client records are dumped up to this many
    // bytes and frames up to FRAME_DUMP_BYTES.
    static constexpr std::size_t RECORD_DUMP_BYTES = 32;
    static constexpr std::size_t FRAME_DUMP_BYTES = 80;

    DaemonTrace(TraceRing& ring, bool debug) : ring_(ring), debug_(debug) {}

    void line(Library& target, const char* module, int lineNumber, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // Tags are 8 characters: "(OUTLIB)", "(INLIB) ", "(OUTUSR)", "(INUSR) ",
    // "(REQ)   ", "(OUTLEW)". ebcdic: the text part through the daemon's table.
    void TraceMessage(Library& target, const void* data, std::size_t length, bool ebcdic, const char* tag);

    TraceRing& ring() { return ring_; }
    bool debug() const { return debug_; }

    // One dump line of up to 16 bytes: "%8s %04X [%s] [%s]".
    static std::string dumpLine(const char* tag, std::size_t offset, const unsigned char* bytes, std::size_t count,
                                bool ebcdic);

private:
    void write(Library& target, const char* module, int lineNumber, const char* message);

    TraceRing& ring_;
    bool debug_;
};
