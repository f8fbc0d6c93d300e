#include "FrameDecoder.h"

#include "EbcdicTables.h"
#include "FrameFields.h"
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

constexpr std::size_t kBodyStart = 20;
constexpr std::size_t kBytesPerLine = 16;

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
    if (f.size() < kBodyStart) {
        return format("short frame of %u bytes\n", static_cast<unsigned>(f.size()));
    }
    const unsigned count = (f[0] << 8) | f[1];
    const unsigned messageId = (unsigned{f[16]} << 24) | (unsigned{f[17]} << 16) | (unsigned{f[18]} << 8) | f[19];
    std::string out = format("type 0x%02x (", f[14]) + typeName(f[14]) + ")";
    out += format("  count %u  origin %u  destination %u", count, f[3], f[4]);
    out += format("  drive 0x%02x  message id 0x%08x\n", f[15], messageId);
    out += decodeFields(f);
    for (std::size_t at = kBodyStart; at < f.size(); at += kBytesPerLine) {
        std::string hex, text;
        for (std::size_t i = at; i < at + kBytesPerLine && i < f.size(); ++i) {
            hex += format("%02x ", f[i]);
            const unsigned char ascii = EbcdicToAscii[f[i]];
            text += ascii >= 0x20 && ascii < 0x7F ? static_cast<char>(ascii) : '.';
        }
        out += format("  %4u  ", static_cast<unsigned>(at)) + hex + std::string((kBytesPerLine * 3) - hex.size(), ' ') +
               " " + text + "\n";
    }
    return out;
}
