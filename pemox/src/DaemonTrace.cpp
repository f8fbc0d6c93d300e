/*
 * Formats trace lines and hex dumps and writes them to the ring of a target library. Formatted
 * messages and dump rows both end in write, which puts the module name and line number in front.
 * TraceMessage first cuts the data to a limit chosen by its tag, then splits it into rows of 16
 * bytes that dumpLine turns into text.
 */
#include "DaemonTrace.h"

#include "DaemonEbcdic.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

static constexpr const char* TRACE_MODULE = "util";

constexpr std::size_t MESSAGE_MAX = 1024;
constexpr std::size_t BYTES_PER_LINE = 16;
// 16 bytes give 32 digits, and the 7 gaps between the 8 byte pairs bring that to 39.
constexpr std::size_t HEX_PART_WIDTH = 39;

bool tagIs(const char* tag, const char* other)
{
    // All 8 characters count, so short tags must carry their padding blank, as in "(INUSR) ".
    return std::strncmp(tag, other, 8) == 0;
}

} // namespace

void DaemonTrace::line(Library& target, const char* module, int lineNumber, const char* format, ...)
{
    char message[MESSAGE_MAX];
    va_list args;
    va_start(args, format);
    // A message longer than 1023 characters is cut here, not rejected.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    write(target, module, lineNumber, message);
}

void DaemonTrace::write(Library& target, const char* module, int lineNumber, const char* message)
{
    // The ring keeps the first 131 characters of the whole line.
    char text[MESSAGE_MAX + 32];
    std::snprintf(text, sizeof text, "%-14s %5d: %s\n", module, lineNumber, message);
    ring_.WriteTrace(target, text);
}

// Takes at most 16 bytes; the two row buffers have no room for more.
std::string DaemonTrace::dumpLine(const char* tag, std::size_t offset, const unsigned char* bytes, std::size_t count,
                                  bool ebcdic)
{
    char hex[HEX_PART_WIDTH + 1];
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A blank goes before each byte pair but the first: 01 02 03 becomes "0102 03".
        const char* gap = (i % 2 == 0 && i > 0) ? " " : "";
        used += static_cast<std::size_t>(std::snprintf(hex + used, sizeof hex - used, "%s%02X", gap, bytes[i]));
    }
    // Fills a short last row with blanks, also over the terminator snprintf left, so that the text
    // column stays aligned.
    std::memset(hex + used, ' ', HEX_PART_WIDTH - used);
    hex[HEX_PART_WIDTH] = '\0';

    char text[BYTES_PER_LINE + 1];
    std::memset(text, ' ', BYTES_PER_LINE);
    text[BYTES_PER_LINE] = '\0';
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char c = ebcdic ? EbcdicToAsciiPrintable[bytes[i]] : bytes[i];
        // Zero and unprintable bytes show as a dot. For EBCDIC the table has already chosen the
        // character, so only its zero entries are replaced.
        if (c == 0 || (!ebcdic && !std::isprint(c))) {
            c = '.';
        }
        text[i] = static_cast<char>(c);
    }

    char out[128];
    // The offset keeps four digits and starts again at 0000 after 65536 bytes.
    std::snprintf(out, sizeof out, "%8s %04X [%s] [%s]", tag, static_cast<unsigned>(offset & 0xFFFF), hex, text);
    return out;
}

void DaemonTrace::TraceMessage(Library& target, const void* data, std::size_t length, bool ebcdic, const char* tag)
{
    if (length == 0) {
        return;
    }
    // Other tags, such as "(REQ)   ", are dumped in full even without the debug trace.
    if (!debug_) {
        if (tagIs(tag, "(OUTUSR)") || tagIs(tag, "(INUSR) ")) {
            length = std::min(length, RECORD_DUMP_BYTES);
        } else if (tagIs(tag, "(OUTLIB)") || tagIs(tag, "(INLIB) ")) {
            length = std::min(length, FRAME_DUMP_BYTES);
        }
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t offset = 0; offset < length; offset += BYTES_PER_LINE) {
        // The last row takes what is left: 40 bytes give rows of 16, 16 and 8.
        const std::size_t count = std::min(BYTES_PER_LINE, length - offset);
        const std::string dump = dumpLine(offset == 0 ? tag : "", offset, bytes + offset, count, ebcdic);
        // Calls write directly, so a percent sign in the dumped text is not taken for a format.
        write(target, TRACE_MODULE, __LINE__, dump.c_str());
    }
}
