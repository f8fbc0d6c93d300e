/*
 * Turns one raw frame into text for a person reading an exchange. The header is printed first,
 * then decodeFields adds a line for the frame types it knows, and a dump of the body closes the
 * output, so an unknown type still shows its bytes.
 */
#include "FrameDecoder.h"

#include "EbcdicTables.h"
#include "FrameFields.h"
#include "LmFrame.h"
#include "TextFormat.h"

namespace {

struct TypeName {
    std::uint8_t type;
    const char* name;
};

constexpr TypeName kTypeNames[] = {
    {0x20, "mount complete"},         {0x21, "demount complete"},
    {0x22, "audit complete"},         {0x23, "eject complete"},
    {0x31, "library order"},          {0x38, "message-id status"},
    {0x41, "initial response"},       {0x48, "message-id status response"},
    {0x54, "library manager online"}, {0x80, "init request"},
    {0x81, "init response"},          {0x82, "read configuration"},
    {0x83, "configuration response"},
};

constexpr std::size_t kBytesPerLine = 16;

// Compares the table entries in turn; a code without an entry gets a fixed text, so the caller can
// append the result without a null check.
const char* typeName(std::uint8_t type)
{
    for (const TypeName& t : kTypeNames) {
        if (t.type == type)
            return t.name;
    }
    return "unknown type";
}

} // namespace

std::string decodeFrame(const std::vector<std::uint8_t>& f)
{
    // This check keeps the header reads below in range; a frame of exactly BODY bytes passes and
    // prints no dump lines.
    if (f.size() < LmFrame::BODY) {
        return format("short frame of %u bytes\n", static_cast<unsigned>(f.size()));
    }
    const unsigned count = LmFrame::readBigEndian(f.data() + LmFrame::NUM_BYTES, LmFrame::NUM_BYTES_SIZE);
    const unsigned messageId = LmFrame::readBigEndian(f.data() + LmFrame::MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE);
    const std::uint8_t type = f[LmFrame::TYPE];
    std::string out = format("type 0x%02x (", type) + typeName(type) + ")";
    out += format("  count %u  origin %u  destination %u", count, f[LmFrame::ORIGIN], f[LmFrame::DESTINATION]);
    out += format("  drive 0x%02x  message id 0x%08x\n", f[LmFrame::DRIVE], messageId);
    out += decodeFields(f);
    for (std::size_t at = LmFrame::BODY; at < f.size(); at += kBytesPerLine) {
        std::string hex, text;
        for (std::size_t i = at; i < at + kBytesPerLine && i < f.size(); ++i) {
            hex += format("%02x ", f[i]);
            const unsigned char ascii = EbcdicToAscii[f[i]];
            text += ascii >= 0x20 && ascii < 0x7F ? static_cast<char>(ascii) : '.';
        }
        // Each byte takes three characters, so a full line has 48. A last line of 4 bytes has 12
        // and gets 36 blanks, which keeps the text column aligned.
        out += format("  %4u  ", static_cast<unsigned>(at)) + hex + std::string((kBytesPerLine * 3) - hex.size(), ' ') +
               " " + text + "\n";
    }
    return out;
}
