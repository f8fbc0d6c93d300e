/*
 * Turns a library message into an event record and passes it to the clients' event waits through
 * LinkAllOpenLew. ZMF messages, types 0xA1 and 0xAF, take their own path: they go to the waits if
 * a client listens for them, otherwise the daemon builds and handles the answer itself. Other
 * messages are digested into the record, then their text fields are converted and traced, and only
 * then is the event linked, so that the waits get readable text. Record and event are local to one
 * call, and a message that cannot be digested is dropped with a trace.
 */
#include "AsyncMessageTrace.h"

#include "DaemonEbcdic.h"
#include "EventDigest.h"
#include "EventWaits.h"
#include "LibraryRequests.h"
#include "RecordIdentity.h"
#include "SyslogError.h"
#include "UserCommands.h"
#include "orvatl.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

namespace {

static constexpr const char* TRACE_MODULE = "parse";

// EBCDIC to printable ASCII in place.
void toPrintable(std::uint8_t* field, std::size_t n)
{
    EbcdicToAsciiCopy(field, field, n);
    for (std::size_t i = 0; i < n; ++i) {
        // The bytes are unsigned, so isprint never sees a negative value. A zero byte becomes a
        // dot as well, which keeps it from ending the text early in a %s trace.
        if (!std::isprint(field[i])) {
            field[i] = '.';
        }
    }
}

// Reads two bytes with the high one first, whatever the host's order: 0x01 0x2C gives 0x012C.
unsigned word16(const std::uint8_t* record, std::size_t offset)
{
    return (unsigned{record[offset]} << 8) | record[offset + 1];
}

// Unlike the fields read by word16, the length is in the host's byte order. It is copied out
// because its offset need not be aligned.
std::uint32_t reportedLength(const std::uint8_t* record)
{
    std::uint16_t length;
    std::memcpy(&length, record + EVENT_LENGTH, sizeof length);
    return length;
}

// The texts and conversions of each event code, on the filled record.
void convertAndTrace(DaemonState& state, Library& library, std::uint8_t* record, std::uint32_t code,
                     const std::uint8_t* message)
{
    switch (code) {
    case 50:
        QTRACE(state.trace, library, "Category State Change to CAT(%X)", word16(record, 45));
        break;
    case 51: {
        const std::uint32_t length = reportedLength(record);
        // The length counts 9 bytes besides the text: 20 leaves 11 characters, and 9 or less
        // leaves none instead of wrapping below zero. The upper bound keeps one byte of the data
        // area for the terminator.
        const std::size_t n = length > 9 ? std::min<std::size_t>(length - 9, EVENT_DATA_SIZE - 1) : 0;
        toPrintable(record + EVENT_DATA, n);
        record[EVENT_DATA + n] = 0;
        QTRACE(state.trace, library, "%s", reinterpret_cast<const char*>(record + EVENT_DATA));
        break;
    }
    case 52:
        QTRACE(state.trace, library, "I/O Station State Change -- Status: %X", record[46]);
        break;
    case 53:
        QTRACE(state.trace, library, "Msg: Operational State Change to state: %X", word16(record, 44));
        break;
    case 54: {
        // The volser is converted in the record itself, so the event carries it in ASCII. The
        // local copy exists only because the field has no terminator.
        toPrintable(record + 55, 6);
        char volser[7] = {};
        std::memcpy(volser, record + 55, 6);
        // The message starts at its type byte, so its indexes are written as a larger offset less
        // 14: 29 - 14 is message[15], and the highest one read here is message[32]. These values
        // come from the raw message, not from the record.
        QTRACE(state.trace, library, "Volume Exception, VOLSER(%6s), OP(%X), EXCEPT(%X), CAT(%04X), ERA(%02X)", volser,
               message[29 - 14], message[30 - 14], (unsigned{message[32 - 14]} << 8) | message[33 - 14],
               message[46 - 14]);
        break;
    }
    case 55:
        toPrintable(record + 49, 1);
        QTRACE(state.trace, library, "Device Availablity Change, CUID(%d) DEV(%d), Availability: %c\n", record[48],
               record[44], record[49]);
        break;
    case 56:
        QTRACE(state.trace, library, "Device Category Change, DEV(%d), CAT(%X), PARMS(%X)", record[44],
               word16(record, 46), record[48]);
        break;
    case 60:
    case 61:
    case 62:
    case 63:
        // Nothing is traced for these codes; converting the two volsers for the clients is all
        // they need.
        toPrintable(record + 49, 6);
        toPrintable(record + 55, 6);
        break;
    // Any other code leaves the record as the digest filled it.
    default:
        break;
    }
}

constexpr std::uint8_t MSG_ZMF_COMMAND = 0xA1;
constexpr std::uint8_t MSG_ZMF_AF = 0xAF;
constexpr std::size_t BCMD_STATUS = 299;
constexpr std::size_t BCMD_AE_COMMAND_SIZE = 1032;
constexpr std::size_t BCMD_AE_STATUS = 1036;
constexpr std::uint8_t STATUS_ANSWERED_BY_DAEMON = 2;

// One and the same open instance must meet all three conditions: this library, opened for ZMF, and
// an event wait already seen. An instance that has only opened ZMF does not count, so the daemon
// answers in its place.
bool zmfClientListens(const DaemonState& state, const Library& library)
{
    for (const OpenInstanceEntry* instance = state.openInstances; instance != nullptr; instance = instance->next) {
        if (instance->library == &library && instance->zmfOpen && instance->eventWaitSeen) {
            return true;
        }
    }
    return false;
}

// Nobody listens for the library's ZMF command: the daemon answers it
// itself (0xA0 to 0xA1, 0xAE to 0xAF) with status 2.
void answerZmfCommand(DaemonState& state, Library& library, const std::uint8_t* zmfRecord, bool af)
{
    const unsigned op = af ? ORV_OP_BCMD_AE : ORV_OP_BCMD;
    const LibraryRequest* request = FindLibraryRequest(op);
    const std::size_t length = RecordLength(op);
    UserCommand* command = nullptr;
    if (state.allocator.allocate(&command) != 0) {
        SyslogError("No memory for user command struct");
        return;
    }
    // The parentheses zero the whole record, so bytes beyond the copied command are defined.
    // Allocation without exceptions lets a shortage end in a syslog line instead of unwinding
    // through the daemon.
    command->record = new (std::nothrow) std::uint8_t[length]();
    if (command->record == nullptr) {
        // The command is not linked yet and has no record, so giving back the structure is enough.
        state.allocator.release(command);
        SyslogError("No memory for user command struct");
        return;
    }
    command->op = op;
    // No client connection stands behind this command: -1 is not a valid descriptor, and the id
    // has all bits set.
    command->clientFd = -1;
    command->hid = 0xFFFFFFFFu;
    command->library = &library;
    // An 0xAF command contributes 1032 bytes, which end before its status byte at 1036. For 0xA1
    // the copy is bounded by both the request record and the ZMF part of the event.
    const std::size_t filled = af ? BCMD_AE_COMMAND_SIZE : std::min(length, EVENT_ZMF_RECORD_SIZE);
    std::memcpy(command->record, zmfRecord, filled);
    // Must follow the copy, which could otherwise overwrite the status.
    command->record[af ? BCMD_AE_STATUS : BCMD_STATUS] = STATUS_ANSWERED_BY_DAEMON;
    // The command is linked to the library before it is handled, and a result other than 0 frees
    // it here. After 0 it must not be touched again in this function.
    LinkUserCommand(library, command);
    if (HandleLibraryRequest(state, library, *command, *request) != 0) {
        FreeUserCommand(state, library, command);
    }
}

void zmfEvent(DaemonState& state, Library& library, const std::uint8_t* message, std::size_t length, int format,
              int controlUnit)
{
    std::vector<std::uint8_t> record(EVENT_RECORD_SIZE, 0);
    EventWait event{};
    event.argument = record.data();
    event.library = &library;
    // This check comes before the reads of message[2] to message[8] below. Any result but Filled
    // is treated as a message that is too short.
    if (FillZmfDigest(record.data(), message, length, toPrintable) != DigestResult::Filled) {
        QTRACE(state.trace, library, "Library msg of %d bytes is shorter than its event fields: dropped",
               static_cast<int>(length));
        return;
    }
    const bool af = message[0] == MSG_ZMF_AF;
    // The id is sent high byte first: 00 00 01 2C becomes 0000012C.
    const unsigned hid =
        (unsigned{message[2]} << 24) | (unsigned{message[3]} << 16) | (unsigned{message[4]} << 8) | message[5];
    QTRACE(state.trace, state.zmf,
           af ? "HID(%08X) LM-ZMF AF MESSAGE, FMT(%d), CUID(%d), CMD(%02X)"
              : "HID(%08X) ZMF command, FMT(%d), CUID(%d), CMD(%02X)",
           hid, format, controlUnit, message[8]);
    if (zmfClientListens(state, library)) {
        LinkAllOpenLew(state, library, event, format, controlUnit);
        QTRACE(state.trace, library, "AsyncMessageTrace: Complete");
        return;
    }
    const char* text = af ? "ZMF open or event wait not found for AF command, sending AE to %s"
                          : "ZMF open or event wait not found for A1 command, sending A0 to %s";
    QTRACE(state.trace, library, text, library.name);
    QTRACE(state.trace, state.zmf, text, library.name);
    // The answer starts from the command as the digest stored it in the record, not from the raw
    // message.
    answerZmfCommand(state, library, record.data() + EVENT_ZMF_RECORD, af);
}

} // namespace

// The caller must pass at least the type byte, because message[0] is read before any length check.
// The function returns nothing: a dropped message shows only in the trace and, for a bad length,
// in syslog.
void AsyncMessageTrace(DaemonState& state, Library& library, const std::uint8_t* message, std::size_t length,
                       int eventCode, int format, int controlUnit)
{
    std::vector<std::uint8_t> record(EVENT_RECORD_SIZE, 0);
    EventWait event{};
    event.argument = record.data();
    event.library = &library;
    QTRACE(state.trace, library, "AsyncMessageTrace: command %08X, mtlewarg %08X, length %d", RecordIdentity(&event),
           RecordIdentity(record.data()), static_cast<int>(length));
    QTRACE(state.trace, library, "AsyncMessageTrace: event %d, type %02X, format %d, CU(%d)", eventCode, message[0],
           format, controlUnit);
    // ZMF messages leave here, before the general digest, and fill a record of their own in
    // zmfEvent.
    if (message[0] == MSG_ZMF_COMMAND || message[0] == MSG_ZMF_AF) {
        zmfEvent(state, library, message, length, format, controlUnit);
        return;
    }
    const DigestResult result =
        FillEventDigest(record.data(), message, length, static_cast<std::uint32_t>(eventCode), &event.marker);
    // Only Filled goes on to the waits. A bad length is also reported to syslog, while a short
    // message or one that makes no event is only traced.
    switch (result) {
    case DigestResult::BadLength:
        SyslogErrorf("Invalid length in msg %02X, library %s", message[0], library.name);
        QTRACE(state.trace, library, "Invalid length in library msg");
        return;
    case DigestResult::ShortMessage:
        QTRACE(state.trace, library, "Library msg of %d bytes is shorter than its event fields: dropped",
               static_cast<int>(length));
        return;
    case DigestResult::TraceOnly:
        QTRACE(state.trace, library, "AsyncMessageTrace: message type %02X makes no event", message[0]);
        return;
    case DigestResult::Filled:
        break;
    }
    // The marker was set by FillEventDigest. A delayed response is traced twice, for the library
    // and for ZMF, with the id taken from the record in host order.
    if (event.marker == EVENT_MARKER_DELAYED) {
        std::uint32_t id;
        std::memcpy(&id, record.data() + EVENT_MESSAGE_ID, sizeof id);
        const char* text = "HID(%08X) Vorne delayed Response Message, CUID(%d), TYPE(%02X) LENGTH(%d)";
        QTRACE(state.trace, library, text, static_cast<unsigned>(id), controlUnit, message[0],
               static_cast<int>(reportedLength(record.data())));
        QTRACE(state.trace, state.zmf, text, static_cast<unsigned>(id), controlUnit, message[0],
               static_cast<int>(reportedLength(record.data())));
    }
    // The code is read back from the record, so the conversion follows what the digest stored
    // there. It has to run before the event is linked.
    convertAndTrace(state, library, record.data(), RecordWord(record.data(), EVENT_CODE), message);
    LinkAllOpenLew(state, library, event, format, controlUnit);
    QTRACE(state.trace, library, "AsyncMessageTrace: Complete");
}
