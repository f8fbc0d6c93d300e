/*
 * Explains the frames of a library order in words. decodeFields picks a formatter by the type
 * byte, and each formatter checks the length up to its last field before it reads, so a cut frame
 * gives a message and no read past the end. Codes are looked up in constant tables, with a
 * fallback text for those not listed.
 */
#include "FrameFields.h"

#include "EbcdicTables.h"
#include "LmFrame.h"
#include "TextFormat.h"

namespace {

namespace Block = LmFrame::OrderBlock;
namespace Initial = LmFrame::InitialResponse;
namespace Done = LmFrame::Completion;

struct Name {
    std::uint8_t code;
    const char* text;
};

constexpr Name kOrders[] = {
    {Block::MOUNT, "mount"},
    {Block::DEMOUNT, "demount"},
    {Block::SET_VOLUME_CATEGORY, "set volume category"},
    {Block::AUDIT, "audit"},
    {Block::SET_DEVICE_CATEGORY, "set device category"},
    {Block::READ_SUBSYSTEM_DATA, "read subsystem data"},
};

// The ERA codes with which the emulator's orders answer.
constexpr Name kEras[] = {
    {0x00, "accepted"},
    {0x27, "category refused"},
    {0x29, "order not supported"},
    {0x40, "refused by the media-manager server"},
    {0x62, "media-manager server not connected, or no such drive"},
    {0x66, "volume not found"},
    {0x67, "no free volume in the category"},
    {0x68, "the drive holds no cartridge"},
};

// Searches a table whose length the caller passes, since the array has decayed to a pointer. The
// result is a table text or the fallback itself, so the caller has nothing to free.
const char* nameOf(const Name* names, std::size_t count, std::uint8_t code, const char* otherwise)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i].code == code)
            return names[i].text;
    }
    return otherwise;
}

// Six EBCDIC bytes as text; what has no printable form shows as ".".
std::string volser(const std::uint8_t* p)
{
    std::string text;
    for (std::size_t i = 0; i < Block::VOLSER_SIZE; ++i) {
        const unsigned char ascii = EbcdicToAscii[p[i]];
        text += ascii >= 0x20 && ascii < 0x7F ? static_cast<char>(ascii) : '.';
    }
    return text;
}

// Does no range check of its own; callers must have made sure that at + width lies within the
// frame.
unsigned number(const std::vector<std::uint8_t>& f, std::size_t at, std::size_t width)
{
    return LmFrame::readBigEndian(f.data() + at, width);
}

std::string orderFields(const std::vector<std::uint8_t>& f)
{
    // The whole block must be present, as its fields are read without further checks. Offsets
    // inside the block count from its own start, so b is added to each.
    if (f.size() < LmFrame::OrderRequest::ORDER_BLOCK + Block::SIZE)
        return format("  order block missing: %u bytes\n", static_cast<unsigned>(f.size()));
    const std::size_t b = LmFrame::OrderRequest::ORDER_BLOCK;
    const std::uint8_t order = f[b + Block::ORDER];
    const std::uint8_t flags = f[b + Block::FLAGS];
    std::string out = format("  order 0x%02x (%s)  flags 0x%02x", order,
                             nameOf(kOrders, sizeof kOrders / sizeof kOrders[0], order, "unknown order"), flags);
    // Tests only the one bit, so other flags may be set beside it; the full value is printed in
    // hexadecimal before.
    if ((flags & Block::MESSAGE_REQUIRED) != 0)
        out += " (completion message wanted)";
    out += "  volser " + volser(f.data() + b + Block::VOLSER);
    out += format("  target category 0x%04x  source category 0x%04x  alternate 0x%04x\n",
                  number(f, b + Block::TARGET_CATEGORY, Block::CATEGORY_SIZE),
                  number(f, b + Block::SOURCE_CATEGORY, Block::CATEGORY_SIZE),
                  number(f, b + Block::ALT_SOURCE_CATEGORY, Block::CATEGORY_SIZE));
    return out;
}

std::string initialFields(const std::vector<std::uint8_t>& f)
{
    // The volser is the last field read, so a frame that reaches its end is taken to hold the
    // earlier ones too.
    if (f.size() < Initial::VOLSER + Initial::VOLSER_SIZE)
        return format("  initial response too short: %u bytes\n", static_cast<unsigned>(f.size()));
    const std::uint8_t era = f[Initial::ERA_CODE];
    // The message id printed here is the one from the body, which refers to the order being
    // answered; the frame's own id stands in the header.
    return format("  answers message id 0x%08x  ERA 0x%02x (%s)  modifier 0x%02x  volser ",
                  number(f, Initial::PLF_MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE), era, eraMeaning(era),
                  f[Initial::MODIFIER]) +
           volser(f.data() + Initial::VOLSER) + "\n";
}

std::string completionFields(const std::vector<std::uint8_t>& f)
{
    if (f.size() < Done::VISIBLE_VOLSER + Done::VOLSER_SIZE)
        return format("  completion too short: %u bytes\n", static_cast<unsigned>(f.size()));
    const std::uint8_t code = f[Done::COMPLETION_CODE];
    // Only completion code 0 counts as done; any other value is shown as failed with its number.
    // Both volsers are printed because the frame carries them separately and they may differ.
    return format("  completes message id 0x%08x  completion code 0x%02x (%s)  flags 0x%02x  category 0x%04x",
                  number(f, Done::REQUEST_MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE), code, code == 0 ? "done" : "failed",
                  f[Done::MESSAGE_FLAGS], number(f, Done::VOLSER_CATEGORY, Block::CATEGORY_SIZE)) +
           "  volser " + volser(f.data() + Done::OPERATION_VOLSER) + "  visible volser " +
           volser(f.data() + Done::VISIBLE_VOLSER) + "\n";
}

} // namespace

const char* eraMeaning(std::uint8_t era)
{
    return nameOf(kEras, sizeof kEras / sizeof kEras[0], era, "unknown ERA code");
}

std::string decodeFields(const std::vector<std::uint8_t>& f)
{
    // Reading the type byte needs a frame longer than its offset, so an empty or cut one gives an
    // empty string here.
    if (f.size() <= LmFrame::TYPE)
        return "";
    const std::uint8_t type = f[LmFrame::TYPE];
    if (type == LmFrame::OrderRequest::TYPE)
        return orderFields(f);
    if (type == Initial::TYPE)
        return initialFields(f);
    // The completion types are handled as one range, 0x20 to 0x23, since they share a layout;
    // which of them it is does not appear in the line.
    if (type >= Done::MOUNT_COMPLETE && type <= Done::EJECT_COMPLETE)
        return completionFields(f);
    return "";
}
