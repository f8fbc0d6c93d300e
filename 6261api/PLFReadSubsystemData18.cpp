/*
 * Answers a host's request for library information: the info type byte selects a handler from a
 * table, and the handler sends one response frame. Handlers that need the catalogue query it
 * through a ZULDInterface local to the call, fill a response of their own type and pass it to
 * send(), which adds the common fields last. Both inventories share countVolumes(), readVolumes()
 * and fillRecords(). The library inventory keeps the host's position in InventoryContinuation
 * between orders, while the category inventory takes it from the order itself. Unknown volumes and
 * unknown info types end in refuse() instead.
 */
#include "PLFReadSubsystemData18.h"

#include "CategoryInventoryResponse05.h"
#include "CategoryMove.h"
#include "DeviceDataResponse06.h"
#include "EmulatorConfig.h"
#include "ExpandedVolumeDataResponse07.h"
#include "InitialResponse41.h"
#include "InventoryContinuation.h"
#include "InventoryDataResponse04.h"
#include "LibraryInformationResponse02.h"
#include "LibraryStatisticResponse03.h"
#include "PLFRequest31.h"
#include "ReadConfigRequest82.h"
#include "ServerErrorTrace.h"
#include "Utils.h"
#include "VolumeCountDataResponse08.h"
#include "VolumeDataResponse01.h"
#include "ZULDInterface.h"
#include "zuldCatalogue.h"
#include "zuldService.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The read buffers, the continuation step and the terminator test in fillRecords() all rest on
// this one number, so a slice can never hold more records than the response has room for.
constexpr int MAX_VOLUMES = InventoryDataResponse04::MAX_VOLUMES;

// Drive type of the settings whose media carry their own attributes.
constexpr const char* DRIVE_TYPE_7252 = "007252";

// Compares the configured drive type, not that of a particular drive, and the match is exact. It
// decides which attribute values the volume answers carry.
bool is7252()
{
    return std::strcmp(getDriveType(), DRIVE_TYPE_7252) == 0;
}

// Volume attributes of the two drive types in the inventories and the
// volume data.
constexpr byte INVENTORY_ATTR_7252 = 0x20;
constexpr byte INVENTORY_ATTR_OTHER = 0x10;
constexpr std::uint16_t VOLUME_ATTRIBUTES_OTHER = 0x10;
// The expanded data holds the inventory attribute in the high byte of a 16-bit field: 0x20 becomes
// 0x2000 and 0x10 becomes 0x1000.
constexpr std::uint16_t EXPANDED_ATTRIBUTE_7252 = 0x2000;
constexpr std::uint16_t EXPANDED_ATTRIBUTE_OTHER = 0x1000;

// Six blanks: no volume.
constexpr const char* NO_VOLSER = "      ";

// Serials may arrive in either character set, so isContinuationMarker() has to know the blank of
// both.
constexpr byte EBCDIC_BLANK = 0x40;
constexpr byte ASCII_BLANK = 0x20;

// The attribute byte by the second letter of the media type.
struct MediaAttribute {
    char letter;
    std::uint16_t attributes;
};

constexpr MediaAttribute mediaAttributeTable[] = {
    {'A', 0x20}, {'W', 0x21}, {'J', 0x22}, {'R', 0x23}, {'B', 0x24}, {'X', 0x25}, {'C', 0x26}, {'K', 0x27}, {'Y', 0x28},
};
// Given for a letter that is not in the table and for a PCL too short to have one.
constexpr std::uint16_t UNKNOWN_MEDIA_ATTRIBUTES = 0x2F;
// The media type's second letter stands 8th in a PCL.
constexpr std::size_t MEDIA_LETTER = 7;

struct DeviceClass {
    const char* type;
    const char* model;
    byte deviceClass;
};

// Type and model must both match a row: 007252 with W22 gives 0x24, but 007250 with W22 matches
// nothing and gets the default.
constexpr DeviceClass deviceClassTable[] = {
    {"007250", "P1C", 0x11}, {"007250", "Q1C", 0x13}, {"007250", "R1C", 0x14}, {"007252", "S1C", 0x20},
    {"007252", "W21", 0x22}, {"007252", "W22", 0x24}, {"007252", "W23", 0x26},
};
// Equal to the class of the 007252 S1C row, so 0x20 in an answer does not tell a recognised drive
// from an unrecognised one.
constexpr byte DEFAULT_DEVICE_CLASS = 0x20;

using DriveGetter = int (*)(ZULDHandle, long, long*, zuldDrive*, const char*, const char*);

} // namespace

byte PLFReadSubsystemData18::getInfoType() const
{
    return command[INFO_TYPE];
}

std::uint16_t PLFReadSubsystemData18::getSourceCategory() const
{
    return getBlockUnsigned16(CATEGORY);
}

// Four bytes, most significant first: 00 00 01 00 is 256. The value is unsigned, so callers widen
// it before adding to it.
std::uint32_t PLFReadSubsystemData18::getCategorySequence() const
{
    return LmFrame::readBigEndian(command + CATEGORY_SEQUENCE, 4);
}

// An empty field is recognised by its first byte for NUL and the EBCDIC blank, but by all six
// bytes for the ASCII blank. A field of five ASCII blanks and a digit is therefore still a marker,
// while one that begins with 0x40 is not, whatever follows.
bool PLFReadSubsystemData18::isContinuationMarker() const
{
    const byte* volser = getVolser();
    if (volser[0] == 0 || volser[0] == EBCDIC_BLANK) {
        return false;
    }
    return !std::all_of(volser, volser + VOLSER_SIZE, [](byte b) { return b == ASCII_BLANK; });
}

std::uint16_t PLFReadSubsystemData18::mediaAttributes(const char* pcl)
{
    // The length is checked before the 8th character is read, and strnlen looks at no more than
    // eight bytes. A PCL of seven characters gives 0x2F; 000001JA has an A in 8th place and gives
    // 0x20, 000001JB gives 0x24.
    if (pcl == nullptr || strnlen(pcl, MEDIA_LETTER + 1) <= MEDIA_LETTER) {
        return UNKNOWN_MEDIA_ATTRIBUTES;
    }
    for (const MediaAttribute& m : mediaAttributeTable) {
        if (m.letter == pcl[MEDIA_LETTER]) {
            return m.attributes;
        }
    }
    return UNKNOWN_MEDIA_ATTRIBUTES;
}

byte PLFReadSubsystemData18::deviceClass(const char* driveType, const char* configuredType, const char* configuredModel)
{
    // The configured values are the starting point; classifyDrive() may put the drive's own type
    // and model in their place. Either can still be null afterwards, and strcmp must not see a
    // null pointer, hence the test before the table search.
    const char* type = configuredType;
    const char* model = configuredModel;
    ReadConfigRequest82::classifyDrive(driveType, type, model);
    if (type == nullptr || model == nullptr) {
        return DEFAULT_DEVICE_CLASS;
    }
    for (const DeviceClass& c : deviceClassTable) {
        if (std::strcmp(type, c.type) == 0 && std::strcmp(model, c.model) == 0) {
            return c.deviceClass;
        }
    }
    return DEFAULT_DEVICE_CLASS;
}

// Builds a match expression for the server. Category 0 turns the comparison round with strne, so
// it selects the volumes outside the group named after 0 rather than those inside it.
std::string PLFReadSubsystemData18::categoryMatch(std::uint16_t category)
{
    return std::string(category == 0 ? "strne" : "streq") + "(Cartridge.\"CartridgeGroupName\" \"" +
           CategoryMove::groupName(category) + "\")";
}

// The array starts as zeros and at most six bytes are copied: ABC gives A, B, C and three NULs,
// and a null name gives six NULs. A name of six or more characters leaves no terminating NUL, so
// the result must not be used as a C string.
PLFReadSubsystemData18::Volser PLFReadSubsystemData18::volserOf(const char* name)
{
    Volser volser{};
    if (name != nullptr) {
        std::memcpy(volser.data(), name, strnlen(name, VOLSER_SIZE));
    }
    return volser;
}

int PLFReadSubsystemData18::execute()
{
    struct Handler {
        byte infoType;
        int (PLFReadSubsystemData18::*run)();
    };
    // A new info type needs a row here as well as its handler; a type without a row is traced and
    // refused with ERA_NOT_SUPPORTED.
    static const Handler handlers[] = {
        {1, &PLFReadSubsystemData18::getVolumeInformation},  {2, &PLFReadSubsystemData18::getLibraryInformation},
        {3, &PLFReadSubsystemData18::getLibraryStatistics},  {4, &PLFReadSubsystemData18::getLibraryInventory},
        {5, &PLFReadSubsystemData18::getCategoryInventory},  {6, &PLFReadSubsystemData18::getDeviceData},
        {7, &PLFReadSubsystemData18::getExpandedVolumeData}, {8, &PLFReadSubsystemData18::getVolumeCountInformation},
    };
    const byte infoType = getInfoType();
    for (const Handler& h : handlers) {
        if (h.infoType == infoType) {
            return (this->*h.run)();
        }
    }
    Trace::getInstance()->write("Unsupported info type: 0x%x", infoType);
    return undefinedInfotype();
}

// Called once the handler has set its own fields. The common fields must be in the frame before
// sendAnswer() takes it.
void PLFReadSubsystemData18::send(SubsystemDataResponse& response) const
{
    plfRequest->fillSubsystemData(response);
    plfRequest->sendAnswer(response);
}

void PLFReadSubsystemData18::traceStep(const char* step, const char* detail) const
{
    const PLFRequest31& request = *plfRequest;
    // The detail needs a format of its own, because a null pointer must not reach %s.
    if (detail == nullptr) {
        Trace::getInstance()->write("%s(%d): %d - %d", step, request.getOrigin(), request.getDestination(),
                                    request.getDrive());
    } else {
        Trace::getInstance()->write("%s(%d): %d - %d - %s", step, request.getOrigin(), request.getDestination(),
                                    request.getDrive(), detail);
    }
}

void PLFReadSubsystemData18::refuseUnknownVolume(ZULDHandle handle, int result) const
{
    traceServerError(handle, result, "reading volumes");
    refuse(InitialResponse41::ERA_VOLUME_NOT_FOUND);
}

void PLFReadSubsystemData18::refuse(byte era) const
{
    InitialResponse41 response;
    prepareInitialResponse(response);
    // Set after prepareInitialResponse(), so that the refusal carries NO_DRIVE whatever drive the
    // preparation put there.
    response.setDrive(LmFrame::NO_DRIVE);
    echoVolser(response);
    answer(response, era);
}

// A failed count and an empty catalogue both come back as 0. getVolumeCountInformation() makes the
// server call itself because it has to tell "not found" from a real error.
long PLFReadSubsystemData18::countVolumes(ZULDHandle handle, const char* match)
{
    long total = 0;
    const int result = zuldGetNumVolumes(handle, &total, match);
    if (result != ZULD_OK) {
        traceServerError(handle, result, "reading number of volumes");
        return 0;
    }
    // The server's word goes into 32-bit count fields and into position
    // arithmetic: a negative or oversized count must not overflow either.
    return std::max(0L, std::min(total, static_cast<long>(UINT32_MAX)));
}

long PLFReadSubsystemData18::readVolumes(ZULDHandle handle, long long start, long count, const char* match,
                                         std::vector<zuldVolume>& volumes)
{
    // The count is the server's limit for writing into the vector's memory, so it may not exceed
    // the vector's size. The start is tested as long long before it is narrowed to the long that
    // the server call takes.
    count = std::min<long>(count, static_cast<long>(volumes.size()));
    if (count <= 0 || start > LONG_MAX) {
        return 0;
    }
    // Goes in as the number wanted and comes back as the number delivered. It is clamped to
    // 0..count again below, since fillRecords() uses it as an index bound.
    long n = count;
    const int result = zuldGetVolumes(handle, static_cast<long>(start), &n, volumes.data(), match, nullptr);
    if (result != ZULD_OK) {
        traceServerError(handle, result, "reading volumes");
        return 0;
    }
    return std::max(0L, std::min(n, count));
}

void PLFReadSubsystemData18::fillRecords(InventoryDataResponse04& response, const std::vector<zuldVolume>& volumes,
                                         long n, byte attr2)
{
    for (long i = 0; i < n; ++i) {
        const zuldVolume& v = volumes[static_cast<std::size_t>(i)];
        response.setVolume(static_cast<int>(i), CategoryMove::categoryOf(v.group), v.name, 0, attr2);
    }
    // The terminator goes into the slot just behind the last record: with three volumes in slots 0
    // to 2 it is slot 3. With no volumes it is the first record, and a full response has no slot
    // left for it.
    if (n < MAX_VOLUMES) {
        response.setVolume(static_cast<int>(n), 0, NO_VOLSER, 0, 0);
    }
}

int PLFReadSubsystemData18::getVolumeInformation()
{
    Trace* trace = Trace::getInstance();
    const std::string volser = getVolserText();
    traceStep("Start-Volume Data", volser.c_str());

    ZULDInterface zuld;
    ZULDHandle handle = zuld.getAdmHandle();
    const char* client = getZULDClient();
    char group[64] = {};
    char pcl[64] = {};
    // Both results start as "not found", so when the serial or the client name cannot be quoted,
    // no server request is made and the volume is refused like an unknown one.
    int result = ZULD_NOT_FOUND;
    int pclResult = ZULD_NOT_FOUND;
    if (Utils::isQuotable(volser.c_str()) && Utils::isQuotable(client)) {
        const std::string match =
            "and(streq(Volume.\"VolumeName\" \"" + volser + "\")streq(Volume.\"ApplicationName\" \"" + client + "\"))";
        result = zuldGetSingleAttribute(handle, match.c_str(), "Cartridge", "CartridgeGroupName", group, sizeof group);
        pclResult = zuldGetSingleAttribute(handle, match.c_str(), "Cartridge", "CartridgePCL", pcl, sizeof pcl);
    }

    // Success alone is not enough: an empty group or PCL also leads to the refusal, as the answer
    // needs the category from the one and possibly the attributes from the other.
    if (result == ZULD_OK && pclResult == ZULD_OK && group[0] != '\0' && pcl[0] != '\0') {
        VolumeDataResponse01 response;
        Volser serial;
        // The conversion works in place, so it gets a copy and the order block keeps the serial as
        // received. The answer thus carries the host's own serial in ASCII, not a name read back
        // from the server.
        std::memcpy(serial.data(), getVolser(), VOLSER_SIZE);
        LM6261Message::convertToAscii(serial.data(), VOLSER_SIZE);
        response.setVolser(serial.data());
        response.setCategory(CategoryMove::categoryOf(group));
        std::uint16_t attributes = VOLUME_ATTRIBUTES_OTHER;
        if (is7252()) {
            attributes = mediaAttributes(pcl);
            trace->write("PCL(%s): 0x%x", pcl, static_cast<unsigned int>(attributes));
        }
        response.setAttributes(attributes);
        send(response);
    } else {
        refuseUnknownVolume(handle, result);
    }
    traceStep("End-Volume Data");
    return 0;
}

// Needs no server request: apart from the library sequence number the answer is a fixed
// operational state.
int PLFReadSubsystemData18::getLibraryInformation()
{
    traceStep("Start-Library Data");
    LibraryInformationResponse02 response(getLibrarySequenceNumber());
    response.setOperationalState(LibraryInformationResponse02::OPERATIONAL);
    send(response);
    traceStep("End-Library Data");
    return 0;
}

int PLFReadSubsystemData18::getLibraryStatistics()
{
    traceStep("Start-Library Statictic Data");
    LibraryStatisticResponse03 response(getLibrarySequenceNumber());
    send(response);
    traceStep("End-Library Statistic Data");
    return 0;
}

int PLFReadSubsystemData18::getLibraryInventory()
{
    const PLFRequest31& request = *plfRequest;
    traceStep("Start-Library Inventory");

    ZULDInterface zuld;
    ZULDHandle handle = zuld.getHandle();
    InventoryContinuation& positions = InventoryContinuation::current();
    InventoryDataResponse04 response(getLibrarySequenceNumber());
    long start = InventoryContinuation::FIRST_POSITION;
    if (isContinuationMarker()) {
        // The stored position is kept per host address and origin. It moves by a full MAX_VOLUMES
        // before anything is read, so the step does not depend on how many volumes the server then
        // delivers.
        start = positions.advance(request.getIPHost(), request.getOrigin(), MAX_VOLUMES);
        // Positions count from 1, so the volume at the start position is included: with 1000
        // volumes and start 901, 1000 - 901 + 1 = 100 are left. A continuation reports this
        // remainder, capped at one response, while the first answer reports the total.
        const long long left = static_cast<long long>(countVolumes(handle, nullptr)) - start + 1;
        response.setNumVolumes(std::min<long long>(left, MAX_VOLUMES));
    } else {
        response.setNumVolumes(countVolumes(handle, nullptr));
        // A request without a marker begins the inventory again and drops the position an earlier,
        // unfinished one had reached.
        start = positions.restart(request.getIPHost(), request.getOrigin());
    }

    std::vector<zuldVolume> volumes(MAX_VOLUMES);
    const long n = readVolumes(handle, start, MAX_VOLUMES, nullptr, volumes);
    fillRecords(response, volumes, n, is7252() ? INVENTORY_ATTR_7252 : INVENTORY_ATTR_OTHER);
    traceStep("End-Library Inventory");
    send(response);
    return 0;
}

int PLFReadSubsystemData18::getCategoryInventory()
{
    const std::uint16_t category = getSourceCategory();
    const std::string text = CategoryMove::groupName(category);
    traceStep("Start-Category Data", text.c_str());

    ZULDInterface zuld;
    ZULDHandle handle = zuld.getHandle();
    const std::string match = categoryMatch(category);
    // The order gives the last volume the host already has, so reading starts one behind it. The
    // sum is made in long long because a sequence number of 0xFFFFFFFF plus 1 would wrap to 0 in
    // 32 bits.
    const long long first = static_cast<long long>(getCategorySequence()) + 1;
    const long long left = static_cast<long long>(countVolumes(handle, match.c_str())) - first + 1;
    const long asked = static_cast<long>(std::max<long long>(0, std::min<long long>(left, MAX_VOLUMES)));
    CategoryInventoryResponse05 response(getLibrarySequenceNumber());
    response.setNumVolumes(std::min<long long>(left, MAX_VOLUMES));

    std::vector<zuldVolume> volumes(MAX_VOLUMES);
    const long n = readVolumes(handle, first, asked, match.c_str(), volumes);
    fillRecords(response, volumes, n, INVENTORY_ATTR_7252);
    response.setCategory(category);
    // The host asks for the next slice with the sequence number of the last
    // volume it got.
    response.setCategorySequence(static_cast<std::uint32_t>(first + n - 1));
    traceStep("End-Category Data", text.c_str());
    send(response);
    return 0;
}

int PLFReadSubsystemData18::getDeviceData()
{
    traceStep("Start-Device Data");
    byte status = DeviceDataResponse06::STATUS_BASE;
    const unsigned int driveNumber = getDriveIndex();
    traceStep("Device Data", std::to_string(static_cast<int>(driveNumber)).c_str());

    ZULDInterface zuld;
    ZULDHandle handle = zuld.getHandle();
    const bool exMode = volserExMode();
    // Both functions have the same signature, so the mode is chosen once and the call below is the
    // same for either.
    const DriveGetter getDrives = exMode ? zuldGetDrivesEx : zuldGetDrives;
    zuldDrive drive{};
    long n = 1;
    int result = getDrives(handle, static_cast<long>(driveNumber), &n, &drive, nullptr, nullptr);
    DeviceDataResponse06 response;
    // The server can report success and yet deliver no drive; the zeroed structure must not be
    // taken for a real one.
    if (result == ZULD_OK && n < 1) {
        result = ZULD_NOT_FOUND;
    }
    if (result != ZULD_OK) {
        traceServerError(handle, result, "reading number of drives");
        // Unlike an unknown volume, an unknown drive is not refused: the host gets a device data
        // response with just the common fields added.
        send(response);
        return 0;
    }
    traceStep("Device Data", (std::string(drive.name) + " (PCL:" + drive.pcl + ")").c_str());
    if (drive.enabled && !drive.broken) {
        status |= DeviceDataResponse06::STATUS_USABLE;
    }

    Volser volser = volserOf(NO_VOLSER);
    std::uint16_t mounted = 0;
    // With the extended mode a drive's cartridge counts even while it is
    // not loaded; it is reported mounted only when loaded.
    const bool lookUp = exMode ? drive.pcl[0] != '\0' : drive.loaded != 0;
    if (lookUp) {
        zuldVolume volume{};
        result = getVolumeOnCartridge(handle, drive.pcl, volume);
        if (result == ZULD_OK) {
            mounted = CategoryMove::categoryOf(volume.group);
        } else {
            traceServerError(handle, result, "getting volume " + std::string(drive.pcl));
        }
        if (!exMode || drive.loaded) {
            status |= DeviceDataResponse06::STATUS_MOUNTED;
        }
        // A failed lookup gives six NULs, whereas a drive without a cartridge keeps the six blanks
        // set above. STATUS_MOUNTED does not depend on the lookup, so a loaded drive counts as
        // mounted even if its volume could not be read.
        volser = volserOf(result == ZULD_OK ? volume.name : nullptr);
    }
    response.setVolser(volser.data());
    response.setMountedCategory(mounted);
    response.setAssignedCategory(0);
    response.setDeviceStatus(status);
    response.setDeviceClass(deviceClass(drive.type, getDriveType(), getDriveModel()));
    traceStep("End-Device Data", drive.name);
    send(response);
    return 0;
}

int PLFReadSubsystemData18::getExpandedVolumeData()
{
    const std::string volser = getVolserText();
    traceStep("Start-Expanded Volume Data", volser.c_str());

    ZULDInterface zuld;
    ZULDHandle handle = zuld.getHandle();
    zuldVolume volume{};
    const int result = getVolumeByName(handle, volser.c_str(), volume);
    if (result == ZULD_OK) {
        ExpandedVolumeDataResponse07 response;
        // The serial comes from the server's record, cut or padded to six bytes. The temporary
        // array lives until the end of this statement, so the pointer is valid for the call.
        response.setVolser(volserOf(volume.name).data());
        response.setCategory(CategoryMove::categoryOf(volume.group));
        response.setVolumeAttribute(is7252() ? EXPANDED_ATTRIBUTE_7252 : EXPANDED_ATTRIBUTE_OTHER);
        send(response);
    } else {
        refuseUnknownVolume(handle, result);
    }
    traceStep("End-Volume Data");
    return 0;
}

int PLFReadSubsystemData18::getVolumeCountInformation()
{
    Trace* trace = Trace::getInstance();
    const std::uint16_t category = getSourceCategory();
    // Large enough for any 16-bit category: 0x, four digits and the NUL take seven bytes.
    char hexCategory[8];
    std::snprintf(hexCategory, sizeof hexCategory, "0x%x", static_cast<unsigned int>(category));
    traceStep("Start-VolumeCount Data", hexCategory);

    ZULDInterface zuld;
    ZULDHandle handle = zuld.getHandle();
    const std::string match = categoryMatch(category);
    long count = 0;
    const int result = zuldGetNumVolumes(handle, &count, match.c_str());
    // A category without volumes is an ordinary answer of 0, so it is traced as a plain message.
    // Other failures also answer 0, but go to the error trace.
    if (result == ZULD_NOT_FOUND) {
        trace->write("No volumes found");
        count = 0;
    } else if (result != ZULD_OK) {
        count = 0;
        traceServerError(handle, result, "reading number of volumes");
    }
    traceStep("End-VolumeCount Data", hexCategory);
    VolumeCountDataResponse08 response(getLibrarySequenceNumber());
    response.setNumVolumes(count);
    response.setCategory(category);
    send(response);
    return 0;
}

int PLFReadSubsystemData18::undefinedInfotype()
{
    refuse(InitialResponse41::ERA_NOT_SUPPORTED);
    return 0;
}
