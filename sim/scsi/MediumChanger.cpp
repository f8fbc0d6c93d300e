/*
 * Plays a tape library in memory: addressed elements that hold cartridges, read from text, changed
 * by commands and written back as text. The constructor hands the lines to setting, which offers
 * each to identity_ first and then fills vendorData_, elements_, paths_ or faults_. execute checks
 * the CDB length, lets a pending fault answer in place of the command, and otherwise picks the
 * handler by operation code. The handlers that return data build it from these lists and cut it to
 * the host's allocation, while moveMedium alone changes elements. save writes the lists in the
 * form load takes.
 */
#include "MediumChanger.h"

#include "ModelBytes.h"
#include "ModelReply.h"
#include "StateText.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using ModelBytes::be;
using ModelBytes::putBe;
using ModelReply::answer;
using StateText::number;

namespace {

namespace Op {
constexpr unsigned char TEST_UNIT_READY = 0x00;
constexpr unsigned char REQUEST_SENSE = 0x03;
constexpr unsigned char INITIALIZE_ELEMENT_STATUS = 0x07;
constexpr unsigned char INQUIRY = 0x12;
constexpr unsigned char MODE_SENSE = 0x1A;
constexpr unsigned char MOVE_MEDIUM = 0xA5;
constexpr unsigned char READ_ELEMENT_STATUS = 0xB8;
} // namespace Op

constexpr unsigned char ELEMENT_ADDRESS_PAGE = 0x1D;
constexpr std::size_t INQUIRY_LENGTH = 128;
constexpr std::size_t VOLUME_TAG = 36;
constexpr std::size_t IDENTIFIER = 36;

void fail(ScsiReply& reply, unsigned char key, unsigned char asc, unsigned char ascq)
{
    ModelReply::checkCondition(reply, key, asc, ascq);
}

// Overwrites bytes that are already there, where putBe appends, so at + width must not pass the
// end of `out`. It serves header fields whose place is set aside before their value is known.
void setBe(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        out[at + i] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
    }
}

// The fields of a line: words, or texts in double quotes that may hold blanks.
std::vector<std::string> fields(const std::string& line)
{
    // The quotes themselves are dropped, and "" gives an empty field, which lets a drive without
    // an identifier survive save and load. A quote opens a text at the start of a field; inside a
    // bare word it is an ordinary character.
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
        } else if (line[at] == '"') {
            const std::size_t end = line.find('"', at + 1);
            if (end == std::string::npos) {
                throw std::runtime_error("unterminated quote in line \"" + line + "\"");
            }
            out.push_back(line.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            // The search gives npos when the word runs to the end of the line, and min turns that
            // into the line's length.
            const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
            out.push_back(line.substr(at, end - at));
            at = end;
        }
    }
    return out;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// One field carries three states: no cartridge, a cartridge without a label, and a label. setting
// splits them again by the same marks, so the two must change together.
std::string volumeField(const MediumChanger::Element& e)
{
    if (!e.full) {
        return "-";
    }
    return e.volume.empty() ? "?" : quoted(e.volume);
}

const char* kindWord(MediumChanger::Kind kind)
{
    switch (kind) {
    case MediumChanger::Kind::Robot:
        return "robot";
    case MediumChanger::Kind::Slot:
        return "slot";
    case MediumChanger::Kind::ImportExport:
        return "ie";
    case MediumChanger::Kind::Drive:
        return "drive";
    }
    return "slot";
}

} // namespace

std::string MediumChanger::defaultState()
{
    return "vendor ZULD\n"
           "product ZLIB7241L32\n"
           "revision 0100\n"
           "vendordata 4c4c534e30303030303132333435\n"
           "address 0 0 5 0\n"
           "robot 0x0000\n"
           "drive 0x0100 - \"ZULD    07250P1C00000000000013000120\"\n"
           "drive 0x0101 - \"ZULD    ULT3580-TD500000000013000130\"\n"
           "slot 0x1000 JT0001JA\n"
           "slot 0x1001 JT0002JJ\n"
           "slot 0x1002 CL0003L4\n"
           "slot 0x1003 -\n"
           "slot 0x1004 -\n"
           "slot 0x1005 -\n"
           "ie 0x0010 -\n"
           "ie 0x0011 -\n"
           "path 10.1.2.3 1\n"
           "path 10.1.2.4 0\n";
}

MediumChanger::MediumChanger(const std::string& text)
{
    load(text.empty() ? defaultState() : text);
}

void MediumChanger::load(const std::string& text)
{
    // The lines add to what is already there, in order. An exception leaves the constructor, so no
    // half-read model comes into being.
    for (const std::string& line : StateText::settings(text)) {
        setting(line);
    }
}

void MediumChanger::setting(const std::string& line)
{
    const std::vector<std::string> w = fields(line);
    const std::string& key = w[0];
    // The count covers the values after the key: need(2) stands before any use of w[1] and w[2].
    auto need = [&](std::size_t count) { StateText::require(w, count, line); };
    if (identity_.setting(w, line)) {
        return;
    }
    if (key == "vendordata") {
        need(1);
        vendorData_ = StateText::unhex(w[1], line);
        // The header and names take 36 of the 128 inquiry bytes, which leaves 92. Longer data
        // would be cut off by the resize in inquiry, so it is refused here.
        if (vendorData_.size() > INQUIRY_LENGTH - 36) {
            throw std::runtime_error("vendor data beyond the inquiry data in line \"" + line + "\"");
        }
    } else if (key == "robot" || key == "slot" || key == "ie" || key == "drive") {
        Element e;
        e.kind = key == "robot"  ? Kind::Robot
                 : key == "slot" ? Kind::Slot
                 : key == "ie"   ? Kind::ImportExport
                                 : Kind::Drive;
        need(e.kind == Kind::Robot ? 1 : 2);
        const unsigned long address = number(w[1], line);
        // The range test must come before the cast, which would turn 0x10000 into address 0.
        // Refusing duplicates, across all kinds, lets find stop at its first match.
        if (address > 0xFFFF || find(static_cast<std::uint16_t>(address)) != nullptr) {
            throw std::runtime_error("element address not free in line \"" + line + "\"");
        }
        e.address = static_cast<std::uint16_t>(address);
        if (e.kind != Kind::Robot) {
            e.full = w[2] != "-";
            // A full element with an empty volume is a cartridge without a label, so `full` has to
            // be asked before `volume` means anything.
            e.volume = e.full && w[2] != "?" ? w[2] : "";
        }
        // The identifier may be missing from a drive line; it then stays empty and is saved as "".
        if (e.kind == Kind::Drive && w.size() > 3) {
            e.identifier = w[3];
        }
        elements_.push_back(e);
    } else if (key == "path") {
        need(2);
        paths_.push_back({w[1], number(w[2], line) != 0});
    } else if (key == "fault") {
        faults_.add(line);
    } else {
        throw std::runtime_error("unknown setting in line \"" + line + "\"");
    }
}

std::string MediumChanger::save() const
{
    // The vendor bytes go between the names and the address, the order defaultState uses too.
    // Elements, paths and faults keep the order in which they were read.
    std::string out = identity_.savedNames();
    if (!vendorData_.empty()) {
        out += "vendordata " + StateText::hex(vendorData_) + "\n";
    }
    out += identity_.savedAddress();
    char line[200];
    for (const Element& e : elements_) {
        std::snprintf(line, sizeof line, "%s 0x%04x", kindWord(e.kind), e.address);
        out += line;
        if (e.kind != Kind::Robot) {
            out += " " + volumeField(e);
        }
        if (e.kind == Kind::Drive) {
            out += " " + quoted(e.identifier);
        }
        out += "\n";
    }
    for (const Path& p : paths_) {
        out += "path " + p.name + (p.inUse ? " 1\n" : " 0\n");
    }
    out += faults_.save();
    return out;
}

// The pointer leads into elements_, so it must not be kept across an added element, which may move
// the storage.
MediumChanger::Element* MediumChanger::find(std::uint16_t address)
{
    for (Element& e : elements_) {
        if (e.address == address) {
            return &e;
        }
    }
    return nullptr;
}

const MediumChanger::Element* MediumChanger::element(std::uint16_t address) const
{
    // The cast lets both lookups share one search; find changes nothing, and the result is const
    // again for the caller.
    return const_cast<MediumChanger*>(this)->find(address);
}

ScsiReply MediumChanger::execute(const ScsiRequest& request)
{
    ScsiReply reply;
    // Comes before the faults, so a CDB that is too short does not use up one of their times. The
    // handlers for 12-byte commands check their own length.
    if (request.cdb.size() < 6) {
        fail(reply, SenseKey::ILLEGAL_REQUEST, 0x24, 0x00);
        return reply;
    }
    const unsigned char operation = request.cdb[0];
    // A fault replaces the command: a MOVE MEDIUM that meets one leaves both elements as they
    // were.
    if (faults_.take(operation, reply)) {
        return reply;
    }
    switch (operation) {
    case Op::TEST_UNIT_READY:
    case Op::INITIALIZE_ELEMENT_STATUS:
        break;
    case Op::REQUEST_SENSE:
        // The model stores no sense of its own. The sense of a failure travels in that command's
        // reply, so this request has nothing to report.
        answer(reply, fixedSense(SenseKey::NO_SENSE, 0, 0), request.allocation);
        break;
    case Op::INQUIRY:
        inquiry(request, reply);
        break;
    case Op::MODE_SENSE:
        modeSense(request, reply);
        break;
    case Op::MOVE_MEDIUM:
        moveMedium(request, reply);
        break;
    case Op::READ_ELEMENT_STATUS:
        readElementStatus(request, reply);
        break;
    case REPORT_PATHS:
        reportPaths(request, reply);
        break;
    default:
        fail(reply, SenseKey::ILLEGAL_REQUEST, 0x20, 0x00);
    }
    return reply;
}

void MediumChanger::inquiry(const ScsiRequest& request, ScsiReply& reply) const
{
    // Byte 4 counts the bytes after itself: 128 - 5 = 123. These 8 bytes and the 28 bytes of names
    // put the vendor data at byte 36.
    std::vector<unsigned char> data{0x08, 0x80, 0x05, 0x02, static_cast<unsigned char>(INQUIRY_LENGTH - 5), 0, 0, 0};
    identity_.putNames(data);
    data.insert(data.end(), vendorData_.begin(), vendorData_.end());
    // Pads to the full length, so the count in byte 4 holds however short the vendor data is.
    data.resize(INQUIRY_LENGTH, 0);
    answer(reply, std::move(data), request.allocation);
}

// The element address assignment page: first address and count of each kind.
void MediumChanger::modeSense(const ScsiRequest& request, ScsiReply& reply) const
{
    // The mask drops the two page control bits, so current, changeable, default and saved values
    // get the same answer.
    if ((request.cdb[2] & 0x3F) != ELEMENT_ADDRESS_PAGE) {
        fail(reply, SenseKey::ILLEGAL_REQUEST, 0x24, 0x00);
        return;
    }
    std::vector<unsigned char> data{0, 0, 0, 0, ELEMENT_ADDRESS_PAGE, 0x12};
    for (Kind kind : {Kind::Robot, Kind::Slot, Kind::ImportExport, Kind::Drive}) {
        // Starts at the highest address so that min can lower it. In the default library the slots
        // give first 0x1000 and count 6; a kind without elements reports 0 and 0.
        std::uint32_t first = 0xFFFF, count = 0;
        for (const Element& e : elements_) {
            if (e.kind == kind) {
                first = std::min<std::uint32_t>(first, e.address);
                ++count;
            }
        }
        putBe(data, count == 0 ? 0 : first, 2);
        putBe(data, count, 2);
    }
    data.push_back(0);
    data.push_back(0);
    // The mode data length leaves out its own byte: 4 header bytes, 2 of page header, 16 of
    // addresses and counts and 2 reserved make 24, so it holds 23.
    data[0] = static_cast<unsigned char>(data.size() - 1);
    answer(reply, std::move(data), request.allocation);
}

void MediumChanger::moveMedium(const ScsiRequest& request, ScsiReply& reply)
{
    if (request.cdb.size() < 12) {
        fail(reply, SenseKey::ILLEGAL_REQUEST, 0x24, 0x00);
        return;
    }
    // Bytes 4 and 5 name the source, 6 and 7 the destination. The robot address in bytes 2 and 3
    // is not looked at.
    Element* source = find(static_cast<std::uint16_t>(be(request.cdb, 4, 2)));
    Element* destination = find(static_cast<std::uint16_t>(be(request.cdb, 6, 2)));
    if (source == nullptr || destination == nullptr || source->kind == Kind::Robot ||
        destination->kind == Kind::Robot) {
        // Sense 21/01 is an invalid element address; a robot gets it too, since it can be neither
        // end of a move. Below, 3B/0E means an empty source and 3B/0D a full destination.
        fail(reply, SenseKey::ILLEGAL_REQUEST, 0x21, 0x01);
    } else if (!source->full) {
        fail(reply, SenseKey::ILLEGAL_REQUEST, 0x3B, 0x0E);
    } else if (destination->full) {
        // Moving a cartridge onto its own element ends here as well, because source and
        // destination are then the same full element.
        fail(reply, SenseKey::ILLEGAL_REQUEST, 0x3B, 0x0D);
    } else {
        // Only the cartridge moves. The drive identifier belongs to the element and stays.
        destination->full = true;
        destination->volume = source->volume;
        source->full = false;
        source->volume.clear();
    }
}

// One element status page of the kind asked for (0: every kind), from the
// start address on, at most the count asked for; volume tags with the
// VOLTAG bit, drive identifiers with DVCID. An identifier longer than its
// field keeps its length and is cut to the field.
void MediumChanger::readElementStatus(const ScsiRequest& request, ScsiReply& reply) const
{
    if (request.cdb.size() < 12) {
        fail(reply, SenseKey::ILLEGAL_REQUEST, 0x24, 0x00);
        return;
    }
    const bool volumeTags = (request.cdb[1] & 0x10) != 0;
    const unsigned int kind = request.cdb[1] & 0x0F;
    const auto start = static_cast<unsigned int>(be(request.cdb, 2, 2));
    const auto count = static_cast<unsigned int>(be(request.cdb, 4, 2));
    const bool identifiers = (request.cdb[6] & 0x01) != 0;
    std::vector<const Element*> chosen;
    for (const Element& e : elements_) {
        // The values of Kind are the element type codes of the CDB, so they can be compared
        // directly; renumbering the enum would break this and the page headers.
        if ((kind == 0 || static_cast<unsigned int>(e.kind) == kind) && e.address >= start) {
            chosen.push_back(&e);
        }
    }
    // elements_ is in the order of the saved lines. Sorting must come before the cut, so that the
    // lowest addresses are kept and the header's first address is the lowest one reported.
    std::sort(chosen.begin(), chosen.end(), [](const Element* a, const Element* b) { return a->address < b->address; });
    if (chosen.size() > count) {
        chosen.resize(count);
    }
    // With both options a descriptor has 12 + 36 + 40 = 88 bytes. The pushes in the loop must add
    // up to this, because the page headers announce it.
    const std::size_t descriptor = 12 + (volumeTags ? VOLUME_TAG : 0) + (identifiers ? 4 + IDENTIFIER : 0);
    std::vector<unsigned char> data(8, 0);
    setBe(data, 0, chosen.empty() ? 0 : chosen.front()->address, 2);
    setBe(data, 2, static_cast<std::uint32_t>(chosen.size()), 2);
    for (const Element* e : chosen) {
        // One page per element keeps kinds apart when all are asked for.
        data.push_back(static_cast<unsigned char>(e->kind));
        data.push_back(volumeTags ? 0x80 : 0x00);
        putBe(data, static_cast<std::uint32_t>(descriptor), 2);
        data.push_back(0);
        putBe(data, static_cast<std::uint32_t>(descriptor), 3);
        putBe(data, e->address, 2);
        data.push_back(e->full ? 0x01 : 0x00);
        // Ends the fixed part: 2 bytes of address, 1 of flags and these 9 make the 12 counted in
        // `descriptor`.
        data.insert(data.end(), 9, 0);
        if (volumeTags) {
            const std::size_t at = data.size();
            data.resize(at + VOLUME_TAG, 0);
            std::copy_n(e->volume.begin(), std::min(e->volume.size(), VOLUME_TAG), data.begin() + at);
        }
        if (identifiers) {
            data.push_back(0x02);
            data.push_back(0x01);
            data.push_back(0);
            // The length has one byte, so it stops at 255: an identifier of 300 characters reports
            // 255 and 36 of its characters follow.
            data.push_back(static_cast<unsigned char>(std::min<std::size_t>(e->identifier.size(), 0xFF)));
            const std::size_t at = data.size();
            data.resize(at + IDENTIFIER, 0);
            std::copy_n(e->identifier.begin(), std::min(e->identifier.size(), IDENTIFIER), data.begin() + at);
        }
    }
    // Counts what follows the 8-byte header: two drives with both options give 2 * (8 + 88) = 192.
    // It is set before the cut, so a host with a short buffer still learns the full size.
    setBe(data, 5, static_cast<std::uint32_t>(data.size() - 8), 3);
    // Two limits apply, the transfer's own and the allocation length in bytes 7 to 9 of the CDB;
    // the smaller one wins.
    answer(reply, std::move(data), std::min<std::size_t>(request.allocation, be(request.cdb, 7, 3)));
}

// The number of paths (4 bytes), then one entry per path.
void MediumChanger::reportPaths(const ScsiRequest& request, ScsiReply& reply) const
{
    std::vector<unsigned char> data;
    // Tells the number of all paths even when the allocation cuts the entries off. The two default
    // paths make 4 + 2 * 20 = 44 bytes.
    putBe(data, static_cast<std::uint32_t>(paths_.size()), 4);
    for (const Path& p : paths_) {
        const std::size_t at = data.size();
        data.resize(at + PATH_ENTRY, 0);
        // A name of 16 characters or more fills its field with no zero byte after it, so readers
        // must go by the width.
        std::copy_n(p.name.begin(), std::min<std::size_t>(p.name.size(), 16), data.begin() + at);
        data[at + 16] = p.inUse ? 1 : 0;
    }
    answer(reply, std::move(data), request.allocation);
}
