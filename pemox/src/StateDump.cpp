/*
 * Writes the daemon's lists into its own trace and runs an external formatter whose output goes to
 * a numbered dump file. DumpState walks the libraries with their devices and queued commands, then
 * the open instances, and changes none of them. DumpTraces calls it first, so that the state is
 * traced before the formatter starts, then forks, waits for the child and moves the file number
 * on. No lock is taken here, so the lists must not change during a walk.
 */
#include "StateDump.h"

#include "RecordIdentity.h"
#include "SyslogError.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "util";

constexpr int DUMP_FILES = 3;

// The type is at index 15, after the start byte and 14 more. The length is not checked, so a frame
// must hold at least 16 bytes.
unsigned frameType(const std::uint8_t* frame)
{
    // The frame is kept behind its start byte.
    constexpr std::size_t TYPE_OFFSET = 1 + 14;
    return frame[TYPE_OFFSET];
}

void dumpLibrary(DaemonState& state, Library& library)
{
    auto& trace = state.trace;
    auto& target = state.qotrd;
    QTRACE(trace, target, "LIBRARY  %16s ----------------------------", library.name);
    // The three bytes are joined most significant first: 0x01, 0x02, 0x03 print as 10203.
    const unsigned lsn =
        (static_cast<unsigned>(library.lsn[0]) << 16) | (static_cast<unsigned>(library.lsn[1]) << 8) | library.lsn[2];
    QTRACE(trace, target, "\tlock [%04X], current %08X seqno %X", static_cast<unsigned>(library.lock),
           library.current != nullptr ? RecordIdentity(library.current) : 0u, lsn);
    if (library.devices == nullptr) {
        QTRACE(trace, target, "\tdevices: none");
    } else {
        QTRACE(trace, target, "\tdevices:");
        for (DeviceEntry* device = library.devices; device != nullptr; device = device->next) {
            QTRACE(trace, target, "\t\tCUID(%d) DEV(%d), device number %X", device->cuid, device->dev,
                   static_cast<unsigned>(device->deviceNumber));
        }
    }
    if (library.queue == nullptr) {
        QTRACE(trace, target, "\tlibrary commands: none");
    } else {
        QTRACE(trace, target, "\tlibrary commands:");
        for (LibraryCommand* command = library.queue; command != nullptr; command = command->next) {
            QTRACE(trace, target, "\t\tSIZE(%d) HID(%08X), ADDR(%08X), type %02X", static_cast<int>(command->length),
                   static_cast<unsigned>(command->hid), RecordIdentity(command), frameType(command->frame));
        }
    }
    if (library.userCommands == nullptr) {
        QTRACE(trace, target, "\tuser commands: none");
    } else {
        QTRACE(trace, target, "\tuser commands:");
        for (UserCommand* command = library.userCommands; command != nullptr; command = command->next) {
            QTRACE(trace, target, "\t\tHID(%08X), CUID(%d) DEV(%d) ADDR(%08X), type %02X",
                   static_cast<unsigned>(command->hid), command->cuid, command->dev, RecordIdentity(command),
                   frameType(command->frame));
        }
    }
}

void dumpOpenInstances(DaemonState& state)
{
    if (state.openInstances == nullptr) {
        return;
    }
    QTRACE(state.trace, state.qotrd, "OPEN INSTANCES:");
    for (OpenInstanceEntry* instance = state.openInstances; instance != nullptr; instance = instance->next) {
        // An instance without a library prints an empty name, since %s needs a valid pointer.
        QTRACE(state.trace, state.qotrd, "\tLD(%d) PID(%04X), library %s, instance %08X, event %08X",
               static_cast<int>(instance->ld), static_cast<unsigned>(instance->clientPid),
               instance->library != nullptr ? instance->library->name : "", RecordIdentity(instance),
               instance->events != nullptr ? RecordIdentity(instance->events) : 0u);
        for (EventWait* event = instance->events; event != nullptr; event = event->next) {
            QTRACE(state.trace, state.qotrd, "\t\tevent %d, ADDR(%08X)", static_cast<int>(event->marker),
                   RecordIdentity(event));
        }
    }
}

// fork and exec with an argument list, never a shell: the output goes to
// the dump file by descriptor.
int runFormatter(DaemonState& state, const std::string& dumpPath)
{
    const std::string& formatter = state.paths.dumpfmt;
    const pid_t child = fork();
    if (child < 0) {
        return errno;
    }
    if (child == 0) {
        // A signal mask survives execv, and StartDaemon leaves everything blocked, so without this
        // the formatter could start with SIGTERM blocked.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // O_CLOEXEC closes this descriptor at execv, while the copy made by dup2 does not inherit
        // the flag and stays open as standard output.
        const int out = open(dumpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0) {
            // This status, like 127 after a failed execv, reaches the parent as an ordinary exit
            // status and is traced there.
            _exit(126);
        }
        char* const argv[] = {const_cast<char*>("dumpfmt"), const_cast<char*>("-a"), nullptr};
        execv(formatter.c_str(), argv);
        _exit(127);
    }
    int status = 0;
    // EINTR only means that the wait was interrupted; waiting again for the same child keeps it
    // from staying a zombie.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    // A bad ending is traced, and the result is still 0. A formatter killed by signal 9 is shown
    // as 137.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QTRACE(state.trace, state.qotrd, "%s ended with status %d", formatter.c_str(),
               WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return 0;
}

} // namespace

void DumpState(DaemonState& state)
{
    state.timers.ShowTimers();
    QTRACE(state.trace, state.qotrd, "Malloc count %d, Open count %d", state.allocator.live(), state.openCount);
    for (Library* library = state.libraries; library != nullptr; library = library->next) {
        dumpLibrary(state, *library);
    }
    dumpOpenInstances(state);
}

int DumpTraces(DaemonState& state)
{
    const std::string path = state.paths.logDir + "dumpfmt.dump" + std::to_string(state.dumpCounter);
    QTRACE(state.trace, state.qotrd, "Dumping log files to %s", path.c_str());
    SyslogErrorf("Dumping log files to %s", path.c_str());
    DumpState(state);
    const int result = runFormatter(state, path);
    if (result != 0) {
        QTRACE(state.trace, state.qotrd, "ERROR running %s: %s", state.paths.dumpfmt.c_str(), std::strerror(result));
    }
    // Moves on even after a failure. From 1 the numbers run 1, 2, 3, 1, so a fourth dump
    // overwrites the file of the first.
    state.dumpCounter = state.dumpCounter >= DUMP_FILES ? 1 : state.dumpCounter + 1;
    return result;
}
