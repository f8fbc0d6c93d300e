/*
 * Turns each listing call of the C API into a ranged query whose answer fills the caller's array.
 * The functions supply what differs between listings: the verb, the report clause, the default
 * order and the parser method. getRange does the shared work: it checks the arguments, builds and
 * sends the request, waits, and then lets the parser that belongs to the handle fill the records.
 * A report and its parser method form a pair, so a change to the attributes in a report has to be
 * checked against the method that reads the answer.
 */
#include <climits>

#include "CatalogueInternal.h"

// A range that would pass the largest long ends there instead of wrapping
// round.
void appendRange(Request& r, long start, long count)
{
    const long first = start == 0 ? 1 : start;
    // Both ends are inclusive, hence count - 1: start 5 with count 3 gives [5..7], and start 0
    // with count 10 gives [1..10]. The test subtracts because adding first could overflow a signed
    // long, which is undefined. With first at LONG_MAX - 2 and count 10, 9 exceeds the 2 that are
    // left, so last becomes LONG_MAX. The check for first > 0 comes first to keep LONG_MAX - first
    // from overflowing; a negative first needs no cap.
    const long last = first > 0 && count - 1 > LONG_MAX - first ? LONG_MAX : first + (count - 1);
    r.append("[").append(first).append("..").append(last).append("]");
}

namespace {

// The constant reports set head alone; attribute and tail stay null, which tells getRange to
// insert no attribute name. Adjacent literals join with nothing between them, so the blank at the
// end of a piece keeps two references apart. The word "number" has to come last because
// appendRange continues right behind it, as in number[1..10].
const RangeReport CARTRIDGES{
    R"(report[Cartridge."CartridgePCL" Cartridge."CartridgeTypeName" Cartridge."LibraryName" )"
    R"(Cartridge."CartridgeGroupName" Cartridge."ApplicationName" )"
    R"(Cartridge."CartridgeTimeMountedLast" Cartridge."CartridgeTimeMovedLast" )"
    R"(Cartridge."CartridgeState" Cartridge."CartridgeNumberMounts" )"
    R"(Cartridge."CartridgeNumberVolumes" Cartridge."EjectPending" )"
    R"(Cartridge."CartridgeTimeCreated" Cartridge."UserAttribute1" Cartridge."UserAttribute2" )"
    R"(Cartridge."UserAttribute3" Cartridge."UserAttribute4" Cartridge."UserAttribute5" ] number)"};

const RangeReport CARTRIDGE_GROUPS{
    R"(report[CartridgeGroup."CartridgeGroupName" CartridgeGroup."CartridgeGroupPriority" )"
    R"(CartridgeGroup."IsScratchPool"] number)"};

// Asks for the object as a whole, where the other reports list single attributes.
const RangeReport SLOTS{"report[Slot] number"};

const RangeReport SLOT_GROUPS{
    R"(report[SlotGroup."SlotGroupName" SlotGroup."LibraryName" SlotGroup."Direction"] number)"};

// Shared by zuldGetDrives and zuldGetDrivesEx, so a change here alters the request of both.
const RangeReport DRIVES{R"(report[Drive."DriveName" Drive."Manufacturer" Drive."Model" Drive."SerialNumber" )"
                         R"(Drive."LibraryName" Drive."DriveGroupName" Drive."CartridgePCL" Drive."DriveStateHard" )"
                         R"(Drive."DriveDisabled" Drive."DriveBroken" Drive."DriveNumberMounts" )"
                         R"(Drive."UserAttribute1" Drive."UserAttribute2" Drive."UserAttribute3" )"
                         R"(Drive."UserAttribute4" Drive."UserAttribute5" Drive."ElementInfoTime" )"
                         R"(Drive."ElementInfo" Drive."SenseDataTime" Drive."SenseData"] number)"};

// Joins attributes of two object types in one record. The user attributes of the drive are not
// asked for, so this is not simply DRIVES with the DM fields in front.
const RangeReport DM_DRIVES{R"(report[DM."DMName" DM."DMhost" DM."Handle" Drive."DriveName" Drive."Manufacturer" )"
                            R"(Drive."Model" Drive."SerialNumber" Drive."LibraryName" Drive."DriveGroupName" )"
                            R"(Drive."CartridgePCL" Drive."DriveStateHard" Drive."DriveDisabled" Drive."DriveBroken" )"
                            R"(Drive."DriveNumberMounts" Drive."ElementInfoTime" Drive."ElementInfo" )"
                            R"(Drive."SenseDataTime" Drive."SenseData"] number)"};

const RangeReport DRIVE_MANAGERS{R"(report[DM."DMName" DM."DriveName" DM."Host" DM."Handle" DM."DmStateSoft" )"
                                 R"(DM."DmStateHard"] number)"};

const RangeReport LIBRARIES{R"(report[Library."LibraryName" Library."LMName" Library."LibraryOnline" )"
                            R"(Library."LibraryDisabled" Library."LibraryBroken" Library."NeedsAttention" )"
                            R"(Library."UserAttribute1" Library."UserAttribute2" Library."UserAttribute3" )"
                            R"(Library."UserAttribute4" Library."UserAttribute5" Library."ElementDataTime" )"
                            R"(Library."InquiryData" Library."ElementData" Library."SenseData" )"
                            R"(Library."CapacityStatisticsData" Library."LibraryFailure"] number)"};

// The PCL and the cartridge group come from the cartridge, the remaining attributes from the
// volume itself.
const RangeReport VOLUMES{R"(report[Volume."VolumeName" Cartridge."CartridgePCL" Cartridge."CartridgeGroupName" )"
                          R"(Volume."ApplicationName" Volume."VolumeTimeMountedLast" Volume."VolumeTimeCreated" )"
                          R"(Volume."VolumeNumberMounts" Volume."UserAttribute1" Volume."UserAttribute2" )"
                          R"(Volume."UserAttribute3" Volume."UserAttribute4" Volume."UserAttribute5" ] number)"};

const RangeReport APPLICATIONS{R"(report[Application."ApplicationName" Application."ApplicationDisabled"] number)"};

const RangeReport INSTANCES{R"(report[Ai."AiName" Ai."ApplicationName" Ai."AiDisabled" Ai."Privilege" )"
                            R"(Ai."DefaultPriority"] number)"};

const RangeReport DGAS{R"(report[DriveGroupApplication."DriveGroupApplicationId" )"
                       R"(DriveGroupApplication."DriveGroupName" DriveGroupApplication."ApplicationName" )"
                       R"(DriveGroupApplication."DriveGroupApplicationPriority"] number)"};

const RangeReport CGAS{R"(report[CartridgeGroupApplication."CartridgeGroupApplicationId" )"
                       R"(CartridgeGroupApplication."CartridgeGroupName" )"
                       R"(CartridgeGroupApplication."ApplicationName" )"
                       R"(CartridgeGroupApplication."CartridgeGroupApplicationPriority"] number)"};

} // namespace

// As in the other getters, n goes both ways: on entry the room in the array, on success the number
// of records filled. It has to be set again before each call. If the array holds 50 and the answer
// fills 20, *n is 20, and a second call would ask for 20 only; after ZULD_NOT_FOUND it is 0, which
// the next call refuses with ZULD_INVALID_COUNT.
extern "C" int zuldGetCartridges(ZULDHandle h, long start, long* n, zuldCartridge* cartridges, const char* match,
                                 const char* order)
{
    // match and order are the bare expressions: getRange puts match[...] and order[...] around
    // them. A null match leaves the clause out, while a null order is replaced by the default
    // given here, so a request is sent with an order in either case.
    return getRange(h, "show", CARTRIDGES, start, n, cartridges, match, order, R"(strlohi(Cartridge."CartridgePCL"))",
                    &ResponseParser::parseCartridgeResponse);
}

extern "C" int zuldGetCartridgeGroups(ZULDHandle h, long start, long* n, zuldCartridgeGroup* groups, const char* match,
                                      const char* order)
{
    return getRange(h, "show", CARTRIDGE_GROUPS, start, n, groups, match, order,
                    R"(strlohi(CartridgeGroup."CartridgeGroupName"))", &ResponseParser::parseCartridgeGroupResponse);
}

extern "C" int zuldGetSlots(ZULDHandle h, long start, long* n, zuldSlot* slots, const char* match, const char* order)
{
    // Two keys: slots are ordered by their group first and by name within the group.
    return getRange(h, "show", SLOTS, start, n, slots, match, order,
                    R"(strlohi(Slot."SlotGroupName") strlohi(Slot."SlotName"))", &ResponseParser::parseSlotResponse);
}

extern "C" int zuldGetSlotGroups(ZULDHandle h, long start, long* n, zuldSlotGroup* groups, const char* match,
                                 const char* order)
{
    return getRange(h, "show", SLOT_GROUPS, start, n, groups, match, order, R"(strlohi(SlotGroup."SlotGroupName"))",
                    &ResponseParser::parseSlotGroupResponse);
}

extern "C" int zuldGetDrives(ZULDHandle h, long start, long* n, zuldDrive* drives, const char* match, const char* order)
{
    return getRange(h, "show", DRIVES, start, n, drives, match, order, R"(strlohi(Drive."DriveName"))",
                    &ResponseParser::parseDriveResponse);
}

// Differs from zuldGetDrives in the verb alone; report, default order and parser method are the
// same, so both fill zuldDrive records alike.
extern "C" int zuldGetDrivesEx(ZULDHandle h, long start, long* n, zuldDrive* drives, const char* match,
                               const char* order)
{
    return getRange(h, "showex", DRIVES, start, n, drives, match, order, R"(strlohi(Drive."DriveName"))",
                    &ResponseParser::parseDriveResponse);
}

extern "C" int zuldGetDMDrives(ZULDHandle h, long start, long* n, zuldDMDrive* drives, const char* match,
                               const char* order)
{
    // The default order goes by drive name, although the report names the DM attributes first.
    return getRange(h, "show", DM_DRIVES, start, n, drives, match, order, R"(strlohi(Drive."DriveName"))",
                    &ResponseParser::parseDMDriveResponse);
}

extern "C" int zuldGetDriveManagers(ZULDHandle h, long start, long* n, zuldDriveManager* managers, const char* match,
                                    const char* order)
{
    return getRange(h, "show", DRIVE_MANAGERS, start, n, managers, match, order, R"(strlohi(DM."DMName"))",
                    &ResponseParser::parseDriveManagerResponse);
}

// Carries the nolog flag that the exported signature has no place for; getRange hands it to the
// Request constructor. The query itself does not depend on it.
int zuldGetLibraries_(ZULDHandle h, long start, long* n, zuldLibrary* libraries, const char* match, const char* order,
                      bool nolog)
{
    return getRange(h, "show", LIBRARIES, start, n, libraries, match, order, R"(strlohi(Library."LibraryName"))",
                    &ResponseParser::parseLibraryResponse, nolog);
}

extern "C" int zuldGetLibraries(ZULDHandle h, long start, long* n, zuldLibrary* libraries, const char* match,
                                const char* order)
{
    return zuldGetLibraries_(h, start, n, libraries, match, order, false);
}

extern "C" int zuldGetVolumes(ZULDHandle h, long start, long* n, zuldVolume* volumes, const char* match,
                              const char* order)
{
    return getRange(h, "show", VOLUMES, start, n, volumes, match, order, R"(strlohi(Volume."VolumeName"))",
                    &ResponseParser::parseVolumeResponse);
}

extern "C" int zuldGetApplication(ZULDHandle h, long start, long* n, zuldApplication* applications, const char* match,
                                  const char* order)
{
    return getRange(h, "show", APPLICATIONS, start, n, applications, match, order,
                    R"(strlohi(Application."ApplicationName"))", &ResponseParser::parseApplicationResponse);
}

extern "C" int zuldGetAi(ZULDHandle h, long start, long* n, zuldAi* instances, const char* match, const char* order)
{
    return getRange(h, "show", INSTANCES, start, n, instances, match, order, R"(strlohi(Ai."AiName"))",
                    &ResponseParser::parseAiResponse);
}

extern "C" int zuldGetDGA(ZULDHandle h, long start, long* n, zuldDGA* links, const char* match, const char* order)
{
    // The default order looks at the application name only, so it settles no order among several
    // links of one application. A caller that needs one passes its own order.
    return getRange(h, "show", DGAS, start, n, links, match, order,
                    R"(strlohi(DriveGroupApplication."ApplicationName"))", &ResponseParser::parseDGAResponse);
}

extern "C" int zuldGetCGA(ZULDHandle h, long start, long* n, zuldCGA* links, const char* match, const char* order)
{
    return getRange(h, "show", CGAS, start, n, links, match, order,
                    R"(strlohi(CartridgeGroupApplication."ApplicationName"))", &ResponseParser::parseCGAResponse);
}

extern "C" int zuldGetAttributeFromDrives(ZULDHandle h, long start, long* n, const char* attrname,
                                          zuldAttributeFromDrives* attrs, const char* match, const char* order)
{
    // The caller's name lands between head and tail: "UserAttribute1" gives
    // report[Drive."DriveName" Drive."UserAttribute1"] number and then the range. Because tail is
    // set, getRange answers a null attrname with ZULD_INVALID_ARGUMENT. The report keeps only the
    // pointer, which is enough since the request text is built before getRange returns.
    const RangeReport report{R"(report[Drive."DriveName" Drive.")", attrname, R"("] number )"};
    return getRange(h, "show", report, start, n, attrs, match, order, R"(strlohi(Drive."DriveName"))",
                    &ResponseParser::parseAttributeResponseDrive);
}

extern "C" int zuldGetAttributeFromCartridges(ZULDHandle h, long start, long* n, const char* attrname,
                                              zuldAttributeFromCartridges* attrs, const char* match, const char* order)
{
    // Built like the drive report, with the PCL as the attribute that tells which cartridge a
    // value belongs to.
    const RangeReport report{R"(report[Cartridge."CartridgePCL" Cartridge.")", attrname, R"("] number )"};
    return getRange(h, "show", report, start, n, attrs, match, order, R"(strlohi(Cartridge."CartridgePCL"))",
                    &ResponseParser::parseAttributeResponse);
}
