/*
 * Sets up the state the daemon works on and releases it at the end. The constructor wires the
 * members to each other, with the trace writing to the ring and the timers using the allocator and
 * the trace, so their declaration order in the class matters. The destructor walks the libraries
 * and open instances and frees what hangs on each before the record itself.
 */
#include "DaemonState.h"

#include "RootPath.h"
#include "TextCopy.h"

#include <cstring>

namespace {

template <class Record>
void releaseList(RecordAllocator& allocator, Record* record)
{
    // The successor is read before the release, because the record may not be touched after it.
    while (record != nullptr) {
        Record* next = record->next;
        allocator.release(record);
        record = next;
    }
}

void nameTarget(Library& target, const char* name)
{
    CopyCut(target.name, sizeof target.name, name);
    // A zeroed Library would hold descriptor 0, which is a valid one; -1 marks these two targets
    // as having none.
    target.fd = -1;
}

} // namespace

DaemonPaths DaemonPaths::rooted()
{
    // The root prefix alone: empty without ZULD_ROOT.
    return under(RootedPath(""));
}

DaemonPaths DaemonPaths::under(const std::string& root)
{
    // The values follow the field order of DaemonPaths. Each begins with a slash, so root needs
    // none at its end: "/tmp/t" gives "/tmp/t/etc/orvatl.conf".
    return {root + "/etc/orvatl.conf", root + "/etc/orvatl.pid", root + "/etc/.6261sock", root + "/var/log/",
            root + "/bin/dumpfmt"};
}

DaemonState::DaemonState(const DaemonOptions& options_, const DaemonPaths& paths_)
    : options(options_), paths(paths_), ring(paths.logDir, options.recordsPerFile, options.filesPerLibrary),
      trace(ring, options.debug), timers(allocator, trace, qotrd)
{
    nameTarget(qotrd, "qotrd");
    nameTarget(zmf, "zmf");
}

DaemonState::~DaemonState()
{
    while (libraries != nullptr) {
        Library* library = libraries;
        libraries = library->next;
        releaseList(allocator, library->devices);
        releaseList(allocator, library->queue);
        // The buffers go first: once the list is released, the pointers to them are lost. A null
        // buffer is harmless to delete[].
        for (UserCommand* command = library->userCommands; command != nullptr; command = command->next) {
            delete[] command->record;
        }
        releaseList(allocator, library->userCommands);
        for (EventWait* wait = library->eventWaits; wait != nullptr; wait = wait->next) {
            delete[] wait->argument;
        }
        releaseList(allocator, library->eventWaits);
        allocator.release(library);
    }
    while (openInstances != nullptr) {
        OpenInstanceEntry* instance = openInstances;
        openInstances = instance->next;
        releaseList(allocator, instance->events);
        allocator.release(instance);
    }
}
