/*
 * Writes a library event or a statistics reply as indented, dot-padded text to a stream the caller
 * supplies. For an event, a fixed text found by its code is printed alone; otherwise the code
 * selects a printer that picks its fields out of the raw message by byte position. Flag bytes and
 * state words go through shared loops that put one name on a line, highest bit first. The
 * statistics path reads its reply by position too, but straight from the query record and without
 * the message wrapper. Nothing is kept between calls.
 */
#include "EventPrinter.h"

#include "EventTexts.h"

#include <cstddef>
#include <cstring>

namespace {

// Event codes printed in detail.
constexpr std::uint32_t CATEGORY_CHANGE = 50;
constexpr std::uint32_t OPERATOR_MESSAGE = 51;
constexpr std::uint32_t IO_STATION_CHANGE = 52;
constexpr std::uint32_t OPERATIONAL_STATE_CHANGE = 53;
constexpr std::uint32_t VOLUME_EXCEPTION = 54;
constexpr std::uint32_t DEVICE_AVAILABILITY = 55;
constexpr std::uint32_t DEVICE_CATEGORY_CHANGE = 56;
constexpr std::uint32_t MOUNT_COMPLETE = 60;
constexpr std::uint32_t DEMOUNT_COMPLETE = 61;
constexpr std::uint32_t AUDIT_COMPLETE = 62;
constexpr std::uint32_t EJECT_COMPLETE = 63;
constexpr std::uint32_t OPERATION_COMPLETE = 64;

constexpr int VOLSER_SIZE = 6;
// Each indent equals the width of the label its list follows, so later names line up under the
// first. "   operation flags......" is 3 + 15 + 6 = 24 characters; changing a label means changing
// its indent.
constexpr int FLAG_INDENT = 24;
constexpr int IO_STATUS_INDENT = 26;
constexpr int STATE_INDENT = 24;

// The library message of an event: positions from the start of eventData.
class Message {
public:
    // Keeps a pointer and copies nothing, so the event must outlive the Message.
    explicit Message(const mtlewarg& event) : bytes_(event.eventData) {}

    unsigned byte(int position) const { return bytes_[position]; }
    // Reads in the byte order of the host, unlike the two-byte fields the printers put together
    // from single bytes, high byte first. memcpy is used because position need not be aligned for
    // the type.
    std::uint16_t native16(int position) const
    {
        std::uint16_t value;
        std::memcpy(&value, bytes_ + position, sizeof value);
        return value;
    }
    std::uint32_t native32(int position) const
    {
        std::uint32_t value;
        std::memcpy(&value, bytes_ + position, sizeof value);
        return value;
    }
    // A text field of at most width bytes, cut at its first NUL.
    void text(FILE* out, const char* format, int position, int width) const
    {
        // The field need not end in a NUL: strnlen stops at width, and the result becomes the
        // precision of the "%.*s" that format must contain. A full six-character volser is
        // therefore printed without reading the byte after it.
        const char* start = reinterpret_cast<const char*>(bytes_ + position);
        std::fprintf(out, format, static_cast<int>(strnlen(start, static_cast<std::size_t>(width))), start);
    }
    static constexpr int SIZE = ORV_EVENT_DATA_SIZE;

private:
    const std::uint8_t* bytes_;
};

void blanks(FILE* out, int count)
{
    std::fprintf(out, "%*s", count, "");
}

// Each name whose bit is set, from bit 7 down; the first on the current
// line, the others behind indent blanks. False when none was printed.
bool printFlags(FILE* out, unsigned flags, const char* const names[8], int indent)
{
    bool printed = false;
    // names runs from the highest bit down, so bit 7 is names[0] and bit 0 is names[7]. With flags
    // 0x90 the names at 0 and 3 are printed, the second one indented. A null entry marks a bit
    // without a name, which is skipped. The names bring their own line feed.
    for (int bit = 7; bit >= 0; --bit) {
        if ((flags & (1u << bit)) == 0 || names[7 - bit] == nullptr) {
            continue;
        }
        if (printed) {
            blanks(out, indent);
        }
        std::fputs(names[7 - bit], out);
        printed = true;
    }
    return printed;
}

void printIoStation(FILE* out, const Message& m)
{
    static const char* const STATUS[8] = {
        "ALL input stations empty\n", "Input station door open\n",    "ALL output stations empty\n",
        "ALL output stations full\n", "I/O stations in input mode\n", "Bulk input/output allowed\n",
        "Bulk output station full\n", "Output station door open\n",
    };
    std::fputs("I/O station state change\n", out);
    // One byte holds both counts, input in the high four bits and output in the low four: 0x21
    // prints 2 input and 1 output stations.
    std::fprintf(out, "   input stations.........%u\n", m.byte(13) >> 4);
    std::fprintf(out, "   output stations........%u\n", m.byte(13) & 0x0F);
    std::fputs("   input/output status....", out);
    if (!printFlags(out, m.byte(14), STATUS, IO_STATUS_INDENT)) {
        std::fputs("00\n", out);
    }
    std::fputs("   ERA code...............", out);
    // Two values get a text beside their hex digits; any other value is printed as hex alone.
    if (m.byte(15) == 0) {
        std::fputs("00 - going to NOT_FULL\n", out);
    } else if (m.byte(15) == 0x69) {
        std::fputs("69 - going FULL\n", out);
    } else {
        std::fprintf(out, "%02X\n", m.byte(15));
    }
    std::fprintf(out, "   error code modifier....%02X\n", m.byte(16));
    std::fprintf(out, "   first error code.......%02X%02X\n", m.byte(17), m.byte(18));
    std::fprintf(out, "   last error code........%02X%02X\n", m.byte(19), m.byte(20));
}

void printOperationalState(FILE* out, const Message& m)
{
    std::fputs("Operational state change\n", out);
    std::fputs("   operational state....", out);
    // The state word arrives high byte first: bytes 01 and 80 give 0x0180, which lists bits 8 and
    // 7.
    print_operational_states(out, static_cast<std::uint16_t>(m.byte(12) << 8 | m.byte(13)), STATE_INDENT);
    std::fprintf(out, "   ERA code.............%02X\n", m.byte(14));
    std::fprintf(out, "   error code modifier..%02X\n", m.byte(15));
    std::fprintf(out, "   first error code.....%02X%02X\n", m.byte(16), m.byte(17));
    std::fprintf(out, "   last error code......%02X%02X\n", m.byte(18), m.byte(19));
}

void printVolumeException(FILE* out, const Message& m)
{
    // The code itself is the index into both tables. Entry 0 is null because code 0 has no text,
    // so a new text must go at the position of its code.
    static const char* const OPERATIONS[] = {nullptr, "Volume Movement\n", "Category Selection\n",
                                             "Automatic Cartidge Loader Operation\n", "Other\n"};
    static const char* const EXCEPTIONS[] = {nullptr,
                                             "Misplaced Volume Found\n",
                                             "Volume Misplaced\n",
                                             "Duplicate VOLSER Ejected\n",
                                             "Duplicate VOLSER in Input Station\n",
                                             "Unreadable or Invalid VOLSER left in an Input Station\n",
                                             "Unexpected Volume Ejected\n",
                                             "Volume Inaccessible\n",
                                             "Inaccessible Volumes restored\n",
                                             "Cleaner Volume Ejected\n",
                                             "Damaged Volume Ejected\n"};
    // The range is tested before the table is read, so a code past the end falls back to hex, as
    // does one with a null entry. OPERATIONS has 5 entries: operation code 4 prints "Other" and 5
    // prints "05".
    const auto named = [out](const char* const* names, unsigned count, unsigned value) {
        if (value < count && names[value] != nullptr) {
            std::fputs(names[value], out);
        } else {
            std::fprintf(out, "%02X\n", value);
        }
    };
    std::fputs("Volume exception\n", out);
    std::fputs("   operation code.......", out);
    named(OPERATIONS, sizeof OPERATIONS / sizeof *OPERATIONS, m.byte(12));
    std::fputs("   exception code.......", out);
    named(EXCEPTIONS, sizeof EXCEPTIONS / sizeof *EXCEPTIONS, m.byte(13));
    std::fprintf(out, "   category.............%02X%02X\n", m.byte(15), m.byte(16));
    m.text(out, "   volser...............%.*s\n", 23, VOLSER_SIZE);
    std::fprintf(out, "   ERA code.............%02X\n", m.byte(29));
    std::fprintf(out, "   error code modifier..%02X\n", m.byte(30));
    std::fprintf(out, "   first error code.....%02X%02X\n", m.byte(31), m.byte(32));
    std::fprintf(out, "   last error code......%02X%02X\n", m.byte(33), m.byte(34));
}

void printDeviceAvailability(FILE* out, const Message& m)
{
    std::fputs("Device Availability Change\n", out);
    // Three bytes, highest first, make one number. It is printed without leading zeros, so 01 02
    // 03 appears as 10203.
    std::fprintf(out, "   sequence number.........%X\n", m.byte(13) << 16 | m.byte(14) << 8 | m.byte(15));
    std::fprintf(out, "   device address..........%X\n", m.byte(12));
    std::fprintf(out, "   subsystem id............%X\n", m.byte(16));
    std::fprintf(out, "   Device Availability.....%c\n", static_cast<char>(m.byte(17)));
    std::fprintf(out, "    ERA code................%02X\n", m.byte(18));
    std::fprintf(out, "    error code modifier.....%02X\n", m.byte(19));
    std::fprintf(out, "    error code..............%02X%02X\n", m.byte(20), m.byte(21));
    std::fprintf(out, "    other code..............%02X%02X\n", m.byte(22), m.byte(23));
}

void printCompletion(FILE* out, std::uint32_t code, const Message& m)
{
    // Entries left out of these tables are null and so count as unnamed bits. The position decides
    // the bit: the third entry of AUDIT_FLAGS belongs to bit 5, value 0x20.
    static const char* const MOUNT_FLAGS[8] = {"Manual mode mount\n", "Automatic cartridge loader mount\n"};
    static const char* const DEMOUNT_FLAGS[8] = {"Manual mode demount\n", "Automatic cartridge loader demount\n"};
    static const char* const EJECT_FLAGS[8] = {"Manual mode eject\n"};
    static const char* const AUDIT_FLAGS[8] = {nullptr, nullptr, "Logical volume audited\n"};
    // The mount case relies on this starting value; the other cases replace it.
    const char* const* flags = MOUNT_FLAGS;
    switch (code) {
    case MOUNT_COMPLETE:
        std::fputs("Mount complete\n", out);
        break;
    case DEMOUNT_COMPLETE:
        std::fputs("Demount complete\n", out);
        flags = DEMOUNT_FLAGS;
        break;
    case EJECT_COMPLETE:
        std::fputs("Eject complete\n", out);
        flags = EJECT_FLAGS;
        break;
    // Stands for AUDIT_COMPLETE, since PrintEventDetails passes only the four completion codes. A
    // further code sent here would be printed as an audit unless it gets a case of its own.
    default:
        std::fputs("Audit complete\n", out);
        std::fprintf(out, "   audit type...........%02X\n", m.byte(12));
        flags = AUDIT_FLAGS;
        break;
    }
    std::fprintf(out, "   completion code......%s\n", completion_code_text(m.byte(13)));
    std::fputs("   operation flags......", out);
    if (!printFlags(out, m.byte(14), flags, FLAG_INDENT)) {
        std::fputs("00\n", out);
    }
    std::fprintf(out, "   category.............%02X%02X\n", m.byte(15), m.byte(16));
    m.text(out, "   operation volser.....%.*s\n", 17, VOLSER_SIZE);
    m.text(out, "   vision read volser...%.*s\n", 23, VOLSER_SIZE);
}

} // namespace

void print_operational_states(FILE* out, std::uint16_t state, int indent)
{
    // Without this test a state with no bits set would leave the caller's label without a value or
    // a line feed.
    if (state == 0) {
        std::fputs("0000\n", out);
        return;
    }
    bool first = true;
    // OperationalStateName takes the bit number, not the mask. For 0x8001 it is asked for 15,
    // printed on the current line, and then for 0, printed behind indent blanks.
    for (int bit = 15; bit >= 0; --bit) {
        if ((state & (1u << bit)) == 0) {
            continue;
        }
        if (!first) {
            blanks(out, indent);
        }
        std::fprintf(out, "%s\n", OperationalStateName(bit));
        first = false;
    }
}

void PrintEventDetails(FILE* out, const mtlewarg& event)
{
    const Message m(event);
    const std::uint32_t code = event.eventCode;
    // This lookup comes first, so a code that has a fixed text never reaches the switch, even if a
    // case for it exists there.
    if (const char* text = SimpleEventText(code)) {
        std::fputs(text, out);
        return;
    }
    switch (code) {
    case CATEGORY_CHANGE:
        std::fputs("Category state change.\n", out);
        std::fprintf(out, "   category.............%02X%02X\n", m.byte(13), m.byte(14));
        break;
    case OPERATOR_MESSAGE:
        std::fputs("Library manager operator message\n", out);
        // The text starts at byte 12 and may fill the rest of the event data, hence the width of
        // SIZE - 12.
        m.text(out, "   %.*s\n", 12, Message::SIZE - 12);
        break;
    case IO_STATION_CHANGE:
        printIoStation(out, m);
        break;
    case OPERATIONAL_STATE_CHANGE:
        printOperationalState(out, m);
        break;
    case VOLUME_EXCEPTION:
        printVolumeException(out, m);
        break;
    case DEVICE_AVAILABILITY:
        printDeviceAvailability(out, m);
        break;
    case DEVICE_CATEGORY_CHANGE:
        std::fputs("Device Category Change\n", out);
        std::fprintf(out, "   device address......%X\n", m.byte(12));
        std::fprintf(out, "   category............%02X%02X\n", m.byte(14), m.byte(15));
        std::fprintf(out, "   ICL parameters......%X\n", m.byte(16));
        break;
    case MOUNT_COMPLETE:
    case DEMOUNT_COMPLETE:
    case AUDIT_COMPLETE:
    case EJECT_COMPLETE:
        printCompletion(out, code, m);
        break;
    case OPERATION_COMPLETE:
        std::fputs("Library Operation complete\n", out);
        // The id and the length are read in host byte order, while the fields after them are
        // single bytes.
        std::fprintf(out, "   message ID...........%08X\n", m.native32(4));
        std::fprintf(out, "   message length.......%d\n", m.native16(0));
        std::fprintf(out, "   message code.........%02X\n", m.byte(3));
        std::fprintf(out, "   operation type.......%02X\n", m.byte(46));
        std::fprintf(out, "   completion code......%02X\n", m.byte(47));
        break;
    // A code with neither a fixed text nor a case prints nothing.
    default:
        break;
    }
}

void PrintStatistics(FILE* out, const QueryArg& query)
{
    // Reply positions count from the data type byte at record offset 88.
    const std::uint8_t* reply = reinterpret_cast<const std::uint8_t*>(&query) + offsetof(QueryArg, dataType);
    // Joins two bytes, high one first, whatever the host's byte order: 01 2C gives 300.
    const auto big16 = [reply](int position) {
        return static_cast<unsigned>(reply[position] << 8 | reply[position + 1]);
    };
    const auto text = [out, reply](const char* format, int position, int width) {
        const char* start = reinterpret_cast<const char*>(reply + position);
        std::fprintf(out, format, static_cast<int>(strnlen(start, static_cast<std::size_t>(width))), start);
    };
    std::fprintf(out, "   hour index...........%u\n", big16(2));
    // The text fields lie end to end, from position 4 to 29, and the counters begin right behind
    // them at 30. A changed width shifts whatever follows.
    text("   machine type.........%.*s\n", 4, 6);
    text("   model number.........%.*s\n", 10, 3);
    text("   manufacturer.........%.*s\n", 13, 3);
    text("   plant................%.*s\n", 16, 2);
    text("   sequence number......%.*s\n", 18, 12);
    constexpr int LABEL_WIDTH = 21;
    constexpr int FIRST_COUNTER = 30;
    for (std::size_t i = 0; i < STATISTICS_COUNTERS; ++i) {
        // Each counter takes two bytes, so counter 3 is read from positions 36 and 37. The same
        // index selects its label, so the labels must stay in reply order.
        const unsigned value = big16(FIRST_COUNTER + 2 * static_cast<int>(i));
        if (value == 0) {
            continue;
        }
        const char* label = StatisticsLabel(i);
        // Dots fill the label up to 21 columns, so a label of 14 characters gets 7 and the values
        // line up with the fields above.
        const int dots = LABEL_WIDTH - static_cast<int>(std::strlen(label));
        // A longer label makes dots negative, and printf treats a negative precision as none
        // given, which would print the whole dot string; hence the floor of 0. The dot string must
        // be at least LABEL_WIDTH long.
        std::fprintf(out, "   %s%.*s%u\n", label, dots > 0 ? dots : 0, ".....................", value);
    }
}
