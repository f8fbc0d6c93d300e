// Event waits of clients and the events queued on their open instances:
// a wait stays open until its instance has an event or its time-out ends
// it; every open instance that has waited once keeps the last four events.
#pragma once

#include "DaemonState.h"

#include <cstdint>

constexpr int EVENT_QUEUE_MAX = 4;

// The connection fd asked for an event wait on instance (header answered
// here, then the record read with the client time limit).
void ServeEventWait(DaemonState& state, int fd, std::uint32_t clientPid, OpenInstanceEntry& instance);
// The time-out (reason 34) of wait expired.
void EventWaitTimeout(DaemonState& state, EventWait& wait);
// Queues a copy of event on every instance of the library that wants it,
// then answers the waits whose instance has an event. The event itself
// stays the caller's.
void LinkAllOpenLew(DaemonState& state, Library& library, const EventWait& event, int format, int controlUnit);
