// The query request on a SCSI medium changer: replies in the positions in
// which a library manager's read-subsystem-data replies reach the caller
// through the daemon. Only what the changer can tell is filled; every
// other byte stays as the caller sent it.
#include "SmcOperations.h"

#include <cerrno>
#include <cstring>

namespace liborv {

namespace {

constexpr std::size_t VOLSER = 6;
constexpr std::size_t INVENTORY_ENTRIES = 100;
constexpr std::size_t INVENTORY_AT = 100;
constexpr std::size_t INVENTORY_ENTRY = 10;
constexpr std::size_t ROBOT_BYTES = 8;

// The record as bytes, addressed by the reply positions.
class Reply {
public:
    // Writes go straight into the caller's record and no position is checked against its size, so
    // an offset passed in must lie inside QueryArg.
    explicit Reply(QueryArg* query) : bytes_(reinterpret_cast<std::uint8_t*>(query)) {}
    void byte(std::size_t at, unsigned value) { bytes_[at] = static_cast<std::uint8_t>(value); }
    std::uint8_t at(std::size_t offset) const { return bytes_[offset]; }
    // Stores the value most significant byte first, whatever the host's byte order: be(89, 0x8140,
    // 2) puts 0x81 at 89 and 0x40 at 90.
    void be(std::size_t at, std::uint32_t value, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i) {
            bytes_[at + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
        }
    }
    void copy(std::size_t at, const void* from, std::size_t length) { std::memcpy(bytes_ + at, from, length); }
    void blanks(std::size_t at, std::size_t length) { std::memset(bytes_ + at, ' ', length); }

private:
    std::uint8_t* bytes_;
};

struct Model {
    const char* text;
    std::uint8_t type[2];
    int charactersAt; // -1: three blanks
};

// The last match in this order wins.
constexpr Model MODELS[] = {
    {"7250", {0x72, 0x50}, 5}, {"7235", {0x72, 0x35}, 5}, {"7236", {0x72, 0x36}, 5},  {"7241", {0x72, 0x41}, 8},
    {"7242", {0x72, 0x42}, 8}, {"7243", {0x72, 0x43}, 8}, {"7244", {0x72, 0x44}, 5},  {"5801", {0x58, 0x01}, 5},
    {"5804", {0x58, 0x04}, 9}, {"5806", {0x58, 0x06}, 5}, {"5807", {0x58, 0x07}, -1},
};

// Bytes 16 to 31 of standard inquiry data are the product identification, which carries no NUL,
// hence the fixed length. The loop has no break, which is what lets a later match win. Null means
// no known model, and the callers then leave the model bytes unwritten.
const Model* libraryModel(const smc_inquiry_data& inquiry)
{
    const std::string product(reinterpret_cast<const char*>(inquiry.data + 16), 16);
    const Model* found = nullptr;
    for (const Model& m : MODELS) {
        if (product.find(m.text) != std::string::npos) {
            found = &m;
        }
    }
    return found;
}

constexpr std::uint8_t NOT_J_VOLUME_DATA = 0x3F;
constexpr std::uint8_t NOT_J_INVENTORY = 0x30;

// The two characters after the six of the volser give the medium type. With 'J' first, the code is
// 0x20 plus the index of the second in LETTERS: "JA" gives 0x20, "JB" 0x24, an unlisted letter
// 0x2F. Without 'J' the result is notJ, which differs between the replies.
std::uint8_t mediaCode(const char* volume, std::uint8_t notJ)
{
    if (volume[6] != 'J') {
        return notJ;
    }
    static const char LETTERS[] = "AWJRBXCKY";
    // strchr would also find the terminating NUL, giving index 9 and the code 0x29, so a missing
    // second character is sorted out first.
    const char* at = volume[7] != '\0' ? std::strchr(LETTERS, volume[7]) : nullptr;
    return static_cast<std::uint8_t>(0x20 + (at != nullptr ? at - LETTERS : 0x0F));
}

bool hasLabel(const char* volume)
{
    return volume[0] != ' ' && volume[0] != '\0';
}

void seqno(Reply& reply, const SmcContext& changer, std::size_t at)
{
    std::uint8_t number[3];
    set_lib_seqno(changer.inquiry, number);
    reply.copy(at, number, sizeof number);
}

// The reason goes to the caller in cc, while the return value is EIO whatever the cause. Reply
// bytes written before the failure stay.
int failed(QueryArg* query, std::uint32_t cc)
{
    query->cc = cc;
    return EIO;
}

// Subcommands 1 and 7 share this lookup and differ only in the two positions. Only ENXIO from
// find_volser counts as an absent volume; other errors are reported as I/O failures.
int query_volume_data(const SmcContext& changer, QueryArg* query, std::size_t codeAt, std::size_t volserAt)
{
    ElementEntry volume;
    const int error = find_volser(changer.driver, query->volser, &volume);
    if (error != 0) {
        return failed(query, error == ENXIO ? CC_FAILED_VOLUME_NOT_IN_INVENTORY : CC_IO_FAILED);
    }
    Reply reply(query);
    reply.byte(codeAt, mediaCode(volume.volume, NOT_J_VOLUME_DATA));
    reply.copy(volserAt, volume.volume, VOLSER);
    return 0;
}

int query_library_data(const SmcContext& changer, QueryArg* query)
{
    Reply reply(query);
    seqno(reply, changer, 97);
    smc_element_info info{};
    unsigned occupied = 0, withVolser = 0, ieOccupied = 0;
    if (changer.driver.get_lib_elements(&info) != 0 || get_media_count(changer.driver, &occupied, &withVolser) != 0 ||
        get_ie_media(changer.driver, &ieOccupied) != 0) {
        return failed(query, CC_IO_FAILED);
    }
    // A changer that is not ready and has as many volumes as slots gives 0x8000 | 0x0100 | 0x0040
    // = 0x8140.
    std::uint32_t state = 0x8000;
    state |= changer.driver.test_unit_ready() != 0 ? 0x0100 : 0;
    state |= occupied >= info.slot_count ? 0x0040 : 0;
    reply.be(89, state, 2);
    if (const Model* model = libraryModel(changer.inquiry)) {
        reply.copy(94, model->type, 2);
    }
    reply.be(100, info.slot_count, 4);
    reply.be(104, info.slot_count - occupied, 4);
    reply.byte(108, info.drive_count);
    if (info.ie_count != 0) {
        reply.byte(92, 0x11);
        reply.byte(109, info.ie_count);
        // ie_count is not zero here, so empty and full exclude each other: of four elements, none
        // occupied gives 0xA8, two give 0x08 and four give 0x18.
        reply.byte(93, (ieOccupied == 0 ? 0xA8 : 0x08) | (ieOccupied == info.ie_count ? 0x10 : 0));
    }
    reply.byte(111, 1);
    // One byte per robot, at most eight: a ninth would land on position 120, which belongs to the
    // field written below.
    for (std::size_t i = 0; i < info.robot_count && i < ROBOT_BYTES; ++i) {
        reply.byte(112 + i, occupied > 0 && withVolser > 0 ? 0xF8 : 0xF0);
    }
    reply.be(120, info.ie_count != 0 ? 0x00F0 : 0, 2);
    return 0;
}

int query_stat_data(const SmcContext& changer, QueryArg* query)
{
    smc_element_info info{};
    unsigned loaded = 0;
    if (changer.driver.get_lib_elements(&info) != 0 || get_drive_media(changer.driver, &loaded) != 0) {
        return failed(query, CC_IO_FAILED);
    }
    Reply reply(query);
    const std::uint8_t* q = changer.inquiry.data;
    reply.copy(101, q + 8, 3);
    reply.copy(104, q + 36, 2);
    reply.copy(106, q + 38, 12);
    reply.be(118, info.drive_count, 2);
    reply.be(120, loaded, 2);
    if (const Model* model = libraryModel(changer.inquiry)) {
        reply.copy(92, "00", 2);
        reply.copy(94, model->text, 4);
        if (model->charactersAt < 0) {
            reply.blanks(98, 3);
        } else {
            reply.copy(98, q + 16 + model->charactersAt, 3);
        }
    }
    return 0;
}

int query_inventory_data(const SmcContext& changer, QueryArg* query)
{
    Reply reply(query);
    seqno(reply, changer, 89);
    smc_element_info info{};
    Inventory inventory;
    ElementKinds kinds;
    kinds.drives = kinds.slots = true;
    if (changer.driver.get_lib_elements(&info) != 0 || changer.driver.get_lib_inventory(info, kinds, &inventory) != 0) {
        return failed(query, CC_IO_FAILED);
    }
    // All 100 entries are blanked before the first is filled, so unused ones show a blank volser;
    // the other four bytes of an entry are not touched here.
    for (std::size_t i = 0; i < INVENTORY_ENTRIES; ++i) {
        reply.blanks(INVENTORY_AT + INVENTORY_ENTRY * i, VOLSER);
    }
    // A volser in the request makes it a continuation: listing starts after that volume. With 250
    // labelled volumes, a request without one lists the first 100, and a request naming the 100th
    // lists the 101st to the 200th.
    const bool after = volserGiven(query->volser);
    bool listing = !after;
    std::uint32_t counted = 0;
    std::size_t listed = 0;
    for (const std::vector<ElementEntry>* elements : {&inventory.drives, &inventory.slots}) {
        for (const ElementEntry& e : *elements) {
            if (!hasLabel(e.volume)) {
                continue;
            }
            // Counts labelled volumes before the starting point and beyond the 100 entries too, so
            // the total does not depend on what is listed.
            ++counted;
            if (listing && listed < INVENTORY_ENTRIES) {
                const std::size_t at = INVENTORY_AT + INVENTORY_ENTRY * listed++;
                reply.copy(at, e.volume, VOLSER);
                reply.byte(at + 7, mediaCode(e.volume, NOT_J_INVENTORY));
            }
            // Tested after the listing step, so that the named volume itself is not listed again.
            // If it is not found, no entry is filled, though the count still is.
            if (!listing && sameVolser(e.volume, query->volser)) {
                listing = true;
            }
        }
    }
    reply.be(92, counted, 4);
    return 0;
}

int query_device_data(const SmcContext& changer, QueryArg* query)
{
    DriveEntry drive;
    const int error = find_device(changer.driver, query->deviceNumber, &drive);
    if (error != 0) {
        return failed(query, error == ENODEV ? CC_DEVICE_NOT_IN_LIBRARY : CC_IO_FAILED);
    }
    ElementEntry status;
    if (get_drive_status(changer.driver, drive.address, &status) != 0) {
        return failed(query, CC_IO_FAILED);
    }
    Reply reply(query);
    // Starts from the caller's own byte, so bits already set there survive. From 0, an empty drive
    // gives 0xC1 and a full one 0xE1.
    unsigned flags = reply.at(100) | 0x80 | 0x40 | 0x01;
    // Position 90 tells three cases apart: six blanks for an empty drive, the volser for a
    // labelled cartridge, and a NUL followed by five blanks for a cartridge without a label.
    reply.blanks(90, VOLSER);
    if (status.full) {
        flags |= 0x20;
        if (hasLabel(status.volume)) {
            reply.copy(90, status.volume, VOLSER);
        } else {
            reply.byte(90, 0);
        }
    }
    reply.byte(100, flags);
    static const struct {
        const char* product;
        std::uint8_t code;
    } DRIVE_TYPES[] = {{"07250P1C", 0x11}, {"07250Q1C", 0x13}, {"07250R1C", 0x14}, {"07252S1C", 0x20},
                       {"07252W21", 0x22}, {"07252W22", 0x24}, {"07252W23", 0x26}};
    std::uint8_t code = 0xFF;
    for (const auto& type : DRIVE_TYPES) {
        if (std::memcmp(drive.id + 8, type.product, 8) == 0) {
            code = type.code;
        }
    }
    reply.byte(101, code);
    return 0;
}

int query_volume_count(const SmcContext& changer, QueryArg* query)
{
    Reply reply(query);
    seqno(reply, changer, 89);
    reply.be(96, query->category, 2);
    // The count is read for category 0 only. Other categories succeed with bytes 92 to 95 as the
    // caller sent them.
    if (query->category != 0) {
        return 0;
    }
    unsigned occupied = 0, withVolser = 0;
    if (get_media_count(changer.driver, &occupied, &withVolser) != 0) {
        return failed(query, CC_IO_FAILED);
    }
    reply.be(92, occupied, 4);
    return 0;
}

} // namespace

int smc_query(const SmcContext& changer, QueryArg* query)
{
    // The helpers change cc only through failed(). An unknown subcommand returns EINVAL with cc
    // still complete, so a caller must look at the return value as well.
    query->cc = CC_COMPLETE;
    query->dataType = static_cast<std::uint8_t>(query->subcommand);
    Reply reply(query);
    switch (query->subcommand) {
    case 1:
        return query_volume_data(changer, query, 90, 91);
    case 2:
        return query_library_data(changer, query);
    case 3:
        return query_stat_data(changer, query);
    case 4:
        return query_inventory_data(changer, query);
    case 5:
        seqno(reply, changer, 89);
        reply.be(96, query->category, 2);
        reply.blanks(100, VOLSER);
        return 0;
    case 6:
        return query_device_data(changer, query);
    case 7:
        return query_volume_data(changer, query, 92, 94);
    case 8:
        return query_volume_count(changer, query);
    case 9:
    case 10:
        seqno(reply, changer, 89);
        reply.copy(92, query->token, sizeof query->token);
        return 0;
    default:
        return EINVAL;
    }
}

} // namespace liborv
