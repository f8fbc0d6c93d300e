#include "AsyncMessageTrace.h"

namespace {

static constexpr const char* TRACE_MODULE = "parse";

} // namespace

// Event delivery to waiting clients is a part of its own; until it is
// there, an event is traced and goes no further.
void AsyncMessageTrace(DaemonState& state, Library& library, const std::uint8_t* message, std::size_t length,
                       int eventCode, int format, int controlUnit)
{
    QTRACE(state.trace, library,
           "AsyncMessageTrace: event %d, type %02X, length %d, format %d, CU(%d): no event "
           "delivery to take it",
           eventCode, message[0], static_cast<int>(length), format, controlUnit);
}
