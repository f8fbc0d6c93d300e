/*
 * Sends request records to the liborv changer path in process and checks the call's result and
 * errno, the completion code written into the record, and where the volumes lie in the model
 * afterwards. A case's state text decides how the changer behaves: an empty text gives the default
 * changer, and "fault" lines make chosen SCSI commands fail. The parameterised tests build a fresh
 * changer for each case, so no case sees the moves of another. Within a test, the order of
 * requests matters, since the model keeps what each one moved.
 */
#include "ChangerFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// DRIVE1 and DEVICE1 mean the same drive, once as the changer's element address and once as the
// device number a request carries; DRIVE2 and DEVICE2 pair up in the same way.
constexpr std::uint16_t DRIVE1 = 0x0100;
constexpr std::uint16_t DRIVE2 = 0x0101;
// Holds JT0001JA in the default changer, which the mount and category tests rely on.
constexpr std::uint16_t SLOT1 = 0x1000;
// The import/export element an ejected volume goes to.
constexpr std::uint16_t STATION1 = 0x0010;
// Comes from the drive's identifier, which ends in 13000120: the four digits before the last one,
// 0012, read as hexadecimal and multiplied by 16.
constexpr std::uint32_t DEVICE1 = 0x120;
constexpr std::uint32_t DEVICE2 = 0x130;

// The field has six characters and no terminator. A shorter name leaves the rest of the field as
// it was, so the record must be zeroed first; an empty name thus stays six zero bytes, which is
// not the same input as six blanks.
void setVolser(char* field, const char* volser)
{
    std::memcpy(field, volser, std::min<std::size_t>(std::strlen(volser), 6));
}

// ---- mount ----

struct MountCase {
    const char* name;
    std::string state;
    std::uint32_t device;
    const char* volser;
    // Zero stands for no category in both fields. A source category asks for a volume by category,
    // a target category asks for a change along with the mount.
    std::uint16_t sourceCategory, targetCategory;
    // With -1 the test also expects errno EIO.
    int result;
    // Checked apart from the result, as it tells one failure from another.
    std::uint32_t cc;
    std::uint16_t loadedDrive; // 0: no drive holds the volume afterwards
};

// Gives gtest the case's name to print when a case fails.
std::ostream& operator<<(std::ostream& os, const MountCase& c)
{
    return os << c.name;
}

class Mount : public testing::TestWithParam<MountCase> {};

// The place of the volume is checked apart from the result, because a mount can report failure and
// still have moved it: with TargetCategoryNotAssigned the call gives -1 while JT0001JA sits in
// DRIVE1.
TEST_P(Mount, MovesTheVolumeOrSetsItsCode)
{
    const MountCase& c = GetParam();
    ChangerFixture changer(c.state);
    MountArg mount{};
    mount.deviceNumber = c.device;
    mount.sourceCategory = c.sourceCategory;
    mount.targetCategory = c.targetCategory;
    setVolser(mount.volser, c.volser);
    int error = 0;
    EXPECT_EQ(changer.request(MTIOCLM, &mount, &error), c.result);
    EXPECT_EQ(error, c.result == 0 ? 0 : EIO);
    EXPECT_EQ(mount.cc, c.cc);
    if (c.loadedDrive != 0) {
        EXPECT_EQ(changer.volumeAt(c.loadedDrive), "JT0001JA");
        // A move must also empty the slot; otherwise the volume would exist twice in the model.
        EXPECT_FALSE(changer.fullAt(SLOT1));
    } else {
        // When nothing is loaded, the volume must still lie where it started.
        EXPECT_EQ(changer.volumeAt(SLOT1), "JT0001JA");
    }
}

// Faults for TEST UNIT READY (0x00), REQUEST SENSE (0x03), INITIALIZE ELEMENT STATUS (0x07), MODE
// SENSE (0x1a), MOVE MEDIUM (0xa5), READ ELEMENT STATUS (0xb8) and the vendor-specific 0xc5. A
// request that sends one of them meets a hardware error, so an unchanged answer shows that it did
// without.
const std::string ONLY_INQUIRY = defaultChangerWith("fault 0x00 check 4 0x40 0x00\nfault 0x03 check 4 0x40 0x00\n"
                                                    "fault 0x07 check 4 0x40 0x00\nfault 0x1a check 4 0x40 0x00\n"
                                                    "fault 0xa5 check 4 0x40 0x00\nfault 0xb8 check 4 0x40 0x00\n"
                                                    "fault 0xc5 check 4 0x40 0x00\n");

// The drive's identifier ends in 13000120, so DEVICE1 finds it, and it already holds another
// volume. The single slot is occupied as well; cases that need a free one append "slot 0x1001 -".
const std::string FULL_DRIVE1 = "vendor ZULD\nproduct ZLIB7241L32\nrevision 0100\nrobot 0\n"
                                "drive 0x0100 XX0009JA \"ZULD    07250P1C00000000000013000120\"\n"
                                "slot 0x1000 JT0001JA\n";

// The move faults show how sense data picks the code. Key 5 with 0x3b 0x0e means that the source
// element is empty and gives CC_CANCELLED_ORDER_SEQUENCE, while the same 0x3b with 0x00 falls back
// to CC_IO_FAILED, as do hardware errors and status 0x08, which is BUSY. A failed INQUIRY is kept
// apart as CC_LIBRARY_OFFLINE. BlankVolser is looked up like any other name and is not in the
// inventory.
INSTANTIATE_TEST_SUITE_P(
    ChangerPath, Mount,
    testing::Values(
        MountCase{"SlotToDrive", "", DEVICE1, "JT0001", 0, 0, 0, CC_COMPLETE, DRIVE1},
        MountCase{"SecondDrive", "", DEVICE2, "JT0001", 0, 0, 0, CC_COMPLETE, DRIVE2},
        MountCase{"CategoryMountRefused", "", DEVICE1, "JT0001", 0x0010, 0, -1, CC_FAILED_CATEGORY_EMPTY, 0},
        // Every command but INQUIRY would fail: none is sent.
        MountCase{"CategoryMountSendsNothingButTheInquiry", ONLY_INQUIRY, DEVICE1, "JT0001", 0x0010, 0, -1,
                  CC_FAILED_CATEGORY_EMPTY, 0},
        MountCase{"UnknownDevice", "", 0x999, "JT0001", 0, 0, -1, CC_DEVICE_NOT_IN_LIBRARY, 0},
        MountCase{"UnknownVolser", "", DEVICE1, "NO0001", 0, 0, -1, CC_FAILED_VOLUME_NOT_IN_INVENTORY, 0},
        MountCase{"BlankVolser", "", DEVICE1, "      ", 0, 0, -1, CC_FAILED_VOLUME_NOT_IN_INVENTORY, 0},
        MountCase{"DriveAlreadyFull", FULL_DRIVE1, DEVICE1, "JT0001", 0, 0, -1, CC_CANCELLED_ORDER_SEQUENCE, 0},
        MountCase{"TargetCategoryNotAssigned", "", DEVICE1, "JT0001", 0, 0x0100, -1, CC_COMPLETE_CATEGORY_NOT_CHANGED,
                  DRIVE1},
        MountCase{"MoveHardwareFailure", defaultChangerWith("fault 0xa5 check 4 0x40 0x00\n"), DEVICE1, "JT0001", 0, 0,
                  -1, CC_IO_FAILED, 0},
        MountCase{"SourceEmptySense", defaultChangerWith("fault 0xa5 check 5 0x3b 0x0e\n"), DEVICE1, "JT0001", 0, 0, -1,
                  CC_CANCELLED_ORDER_SEQUENCE, 0},
        MountCase{"OtherMediumMoveSense", defaultChangerWith("fault 0xa5 check 5 0x3b 0x00\n"), DEVICE1, "JT0001", 0, 0,
                  -1, CC_IO_FAILED, 0},
        MountCase{"ElementStatusFailure", defaultChangerWith("fault 0xb8 check 4 0x40 0x00\n"), DEVICE1, "JT0001", 0, 0,
                  -1, CC_IO_FAILED, 0},
        MountCase{"BusyChanger", defaultChangerWith("fault 0xa5 status 0x08\n"), DEVICE1, "JT0001", 0, 0, -1,
                  CC_IO_FAILED, 0},
        MountCase{"InquiryFails", defaultChangerWith("fault 0x12 check 4 0x44 0x00\n"), DEVICE1, "JT0001", 0, 0, -1,
                  CC_LIBRARY_OFFLINE, 0}),
    [](const testing::TestParamInfo<MountCase>& info) { return std::string(info.param.name); });

// ---- demount ----

struct DemountCase {
    const char* name;
    std::string state;
    std::uint32_t device;
    // Nonzero asks for a category change along with the demount.
    std::uint16_t targetCategory;
    int result;
    std::uint32_t cc;
};

std::ostream& operator<<(std::ostream& os, const DemountCase& c)
{
    return os << c.name;
}

class Demount : public testing::TestWithParam<DemountCase> {};

// Looks at the answer alone; where the volume ends up is left to
// DemountReturnsTheVolumeToItsHomeSlot.
TEST_P(Demount, SetsItsCode)
{
    const DemountCase& c = GetParam();
    ChangerFixture changer(c.state);
    DemountArg demount{};
    demount.deviceNumber = c.device;
    demount.targetCategory = c.targetCategory;
    int error = 0;
    EXPECT_EQ(changer.request(MTIOCLDM, &demount, &error), c.result);
    EXPECT_EQ(error, c.result == 0 ? 0 : EIO);
    EXPECT_EQ(demount.cc, c.cc);
}

// The drive is full and so is the one slot, so the volume has nowhere to go and the demount fails
// before it could succeed in a move.
const std::string NO_EMPTY_SLOT = "vendor ZULD\nproduct ZLIB7241L32\nrevision 0100\nrobot 0\n"
                                  "drive 0x0100 XX0009JA \"ZULD    07250P1C00000000000013000120\"\n"
                                  "slot 0x1000 JT0001JA\n";

// Sense 0x3b 0x0e, which a mount reports as CC_CANCELLED_ORDER_SEQUENCE, means
// CC_VOLUME_STILL_LOADED here, because the source of this move is the drive. InquiryFails uses a
// host status instead of a check condition and must end in the same offline code.
INSTANTIATE_TEST_SUITE_P(
    ChangerPath, Demount,
    testing::Values(DemountCase{"EmptyDrive", "", DEVICE1, 0, -1, CC_CANCELLED_ORDER_SEQUENCE},
                    DemountCase{"UnknownDevice", "", 0x999, 0, -1, CC_DEVICE_NOT_IN_LIBRARY},
                    DemountCase{"NoEmptySlot", NO_EMPTY_SLOT, DEVICE1, 0, -1, CC_IO_FAILED},
                    DemountCase{"StillLoaded", FULL_DRIVE1 + "slot 0x1001 -\nfault 0xa5 check 5 0x3b 0x0e\n", DEVICE1,
                                0, -1, CC_VOLUME_STILL_LOADED},
                    DemountCase{"OtherMoveFailure", FULL_DRIVE1 + "slot 0x1001 -\nfault 0xa5 check 4 0x40 0x00\n",
                                DEVICE1, 0, -1, CC_IO_FAILED},
                    DemountCase{"TargetCategoryNotAssigned", FULL_DRIVE1 + "slot 0x1001 -\n", DEVICE1, 0x0100, -1,
                                CC_COMPLETE_CATEGORY_NOT_CHANGED},
                    DemountCase{"InquiryFails", defaultChangerWith("fault 0x12 host 1\n"), DEVICE1, 0, -1,
                                CC_LIBRARY_OFFLINE}),
    [](const testing::TestParamInfo<DemountCase>& info) { return std::string(info.param.name); });

// The mount takes JT0001JA out of 0x1000 and the demount must put it back there. Both elements are
// checked, so a copy left in the drive would be noticed.
TEST(ChangerPath, DemountReturnsTheVolumeToItsHomeSlot)
{
    ChangerFixture changer;
    MountArg mount{};
    mount.deviceNumber = DEVICE1;
    setVolser(mount.volser, "JT0001");
    // An assertion, since a demount after a failed mount would test an empty drive instead.
    ASSERT_EQ(changer.request(MTIOCLM, &mount), 0);
    DemountArg demount{};
    demount.deviceNumber = DEVICE1;
    EXPECT_EQ(changer.request(MTIOCLDM, &demount), 0);
    EXPECT_EQ(demount.cc, CC_COMPLETE);
    EXPECT_EQ(changer.volumeAt(SLOT1), "JT0001JA");
    EXPECT_FALSE(changer.fullAt(DRIVE1));
}

// ---- set volume category ----

struct CategoryCase {
    const char* name;
    std::string state;
    const char* volser;
    // The target comes first here, unlike in MountCase; both are plain integers, so swapped values
    // would compile.
    std::uint16_t target, source;
    int result;
    std::uint32_t cc;
    // True if the volume must have moved from SLOT1 to STATION1.
    bool ejected;
};

std::ostream& operator<<(std::ostream& os, const CategoryCase& c)
{
    return os << c.name;
}

class SetCategory : public testing::TestWithParam<CategoryCase> {};

// The slot is checked in both outcomes: it must be empty after an eject and still hold the volume
// after a refusal. The station is looked at after an eject only.
TEST_P(SetCategory, EjectsOrSetsItsCode)
{
    const CategoryCase& c = GetParam();
    ChangerFixture changer(c.state);
    SetVolumeCatArg change{};
    change.targetCategory = c.target;
    change.sourceCategory = c.source;
    setVolser(change.volser, c.volser);
    EXPECT_EQ(changer.request(MTIOCLSVC, &change), c.result);
    EXPECT_EQ(change.cc, c.cc);
    if (c.ejected) {
        EXPECT_EQ(changer.volumeAt(STATION1), "JT0001JA");
    }
    EXPECT_EQ(changer.volumeAt(SLOT1), c.ejected ? "" : "JT0001JA");
}

// There is no "ie" line, so an eject has no target at all. Appending an occupied one turns this
// into a changer whose stations are full.
const std::string NO_STATIONS = "vendor ZULD\nproduct ZLIB7241L32\nrobot 0\nslot 0x1000 JT0001JA\n";

// 0xFF10 and 0xFF11 move the volume, while 0x0123 moves nothing and reports that the category did
// not change. The volume is looked up before that answer is given: NO0001 with the same 0x0123
// gets CC_FAILED_VOLUME_NOT_IN_INVENTORY. A source category or an empty name is refused even with
// an eject category. Full stations and no stations have different codes,
// CC_CANCELLED_ORDER_SEQUENCE and CC_IO_FAILED.
INSTANTIATE_TEST_SUITE_P(
    ChangerPath, SetCategory,
    testing::Values(
        CategoryCase{"Eject", "", "JT0001", 0xFF10, 0, 0, CC_COMPLETE, true},
        CategoryCase{"BulkEject", "", "JT0001", 0xFF11, 0, 0, CC_COMPLETE, true},
        CategoryCase{"OrdinaryCategoryMovesNothing", "", "JT0001", 0x0123, 0, -1, CC_COMPLETE_CATEGORY_NOT_CHANGED,
                     false},
        CategoryCase{"UnknownVolume", "", "NO0001", 0x0123, 0, -1, CC_FAILED_VOLUME_NOT_IN_INVENTORY, false},
        CategoryCase{"SourceCategoryRefused", "", "JT0001", 0xFF10, 0x0005, -1, CC_FAILED_CATEGORY_EMPTY, false},
        CategoryCase{"BlankVolserRefused", "", "", 0xFF10, 0, -1, CC_FAILED_CATEGORY_EMPTY, false},
        CategoryCase{"StationsFull", NO_STATIONS + "ie 0x0010 XX0002JA\n", "JT0001", 0xFF10, 0, -1,
                     CC_CANCELLED_ORDER_SEQUENCE, false},
        CategoryCase{"NoStations", NO_STATIONS, "JT0001", 0xFF10, 0, -1, CC_IO_FAILED, false},
        CategoryCase{"InquiryFails", defaultChangerWith("fault 0x12 check 4 0x44 0x00\n"), "JT0001", 0xFF10, 0, -1,
                     CC_LIBRARY_OFFLINE, false}),
    [](const testing::TestParamInfo<CategoryCase>& info) { return std::string(info.param.name); });

// ---- audit ----

struct AuditCase {
    const char* name;
    std::string state;
    const char* volser;
    int result;
    std::uint32_t cc;
};

std::ostream& operator<<(std::ostream& os, const AuditCase& c)
{
    return os << c.name;
}

class Audit : public testing::TestWithParam<AuditCase> {};

// An audit moves nothing, so the result and the code are the whole answer.
TEST_P(Audit, FindsTheVolume)
{
    const AuditCase& c = GetParam();
    ChangerFixture changer(c.state);
    AuditArg audit{};
    setVolser(audit.volser, c.volser);
    EXPECT_EQ(changer.request(MTIOCLA, &audit), c.result);
    EXPECT_EQ(audit.cc, c.cc);
}

// A volume in a drive counts as found, not just one in a slot, and six characters suffice: XX0009
// finds XX0009JA. InitialiseFails makes INITIALIZE ELEMENT STATUS (0x07) fail; that this ends in
// CC_IO_FAILED shows that the audit depends on the command.
INSTANTIATE_TEST_SUITE_P(
    ChangerPath, Audit,
    testing::Values(AuditCase{"SlotVolume", "", "JT0002", 0, CC_COMPLETE},
                    AuditCase{"DriveVolume", FULL_DRIVE1, "XX0009", 0, CC_COMPLETE},
                    AuditCase{"UnknownVolume", "", "NO0001", -1, CC_FAILED_VOLUME_NOT_IN_INVENTORY},
                    AuditCase{"InitialiseFails", defaultChangerWith("fault 0x07 check 4 0x40 0x00\n"), "JT0002", -1,
                              CC_IO_FAILED},
                    AuditCase{"InquiryFails", defaultChangerWith("fault 0x12 check 4 0x44 0x00\n"), "JT0002", -1,
                              CC_LIBRARY_OFFLINE}),
    [](const testing::TestParamInfo<AuditCase>& info) { return std::string(info.param.name); });

// ---- the fixed answers ----

TEST(ChangerPath, ReleaseAndReserveEchoTheSequenceNumberAndToken)
{
    // Both codes take the same record and must give the same answer, each on a changer of its own.
    for (unsigned code : {MTIOCLRC, MTIOCLRSC}) {
        ChangerFixture changer;
        CategoryReserveArg reserve{};
        std::memcpy(reserve.token, "OWNER123", 8);
        // A value the call must overwrite; with a zeroed field an untouched code could look like a
        // written one.
        reserve.cc = 99;
        EXPECT_EQ(changer.request(code, &reserve), 0);
        EXPECT_EQ(reserve.cc, CC_COMPLETE);
        // The sequence number 012345 is packed two digits to a byte, 0x01 0x23 0x45, and the eight
        // characters of the token follow without a terminator: eleven bytes in all.
        const std::uint8_t expected[] = {0x01, 0x23, 0x45, 'O', 'W', 'N', 'E', 'R', '1', '2', '3'};
        EXPECT_EQ(std::memcmp(reserve.reserveList, expected, sizeof expected), 0);
    }
}

TEST(ChangerPath, FixedAnswersTouchNothingButTheInquiry)
{
    // Every command but INQUIRY fails on this changer.
    ChangerFixture changer(ONLY_INQUIRY);
    // The token stays zero here, as the result is what counts; the echo has its own test.
    CategoryReserveArg reserve{};
    EXPECT_EQ(changer.request(MTIOCLRSC, &reserve), 0);
    CancelArg cancel{};
    // Preset, so that the check below proves the call wrote the field.
    cancel.cc = 7;
    EXPECT_EQ(changer.request(MTIOCLC, &cancel), 0);
    EXPECT_EQ(cancel.cc, CC_COMPLETE);
    SetCatAttrArg attribute{};
    EXPECT_EQ(changer.request(MTIOCLSCA, &attribute), 0);
    QueryMessageArg message{};
    EXPECT_EQ(changer.request(MTIOCLQMID, &message), 0);
    SetDeviceCatArg device{};
    int error = 0;
    // The one refusal in this group. It too is decided without a command to the changer, so its
    // code is category not changed and not an I/O failure.
    EXPECT_EQ(changer.request(MTIOCLSDC, &device, &error), -1);
    EXPECT_EQ(error, EIO);
    EXPECT_EQ(device.cc, CC_COMPLETE_CATEGORY_NOT_CHANGED);
}

// Describes a request by its code and the place of its completion code, so that one test body can
// serve records of different types.
struct OfflineCase {
    const char* name;
    unsigned code;
    // In bytes from the start of the record; the position depends on the record type.
    std::size_t ccOffset;
};

std::ostream& operator<<(std::ostream& os, const OfflineCase& c)
{
    return os << c.name;
}

class Offline : public testing::TestWithParam<OfflineCase> {};

// If the INQUIRY fails, a request must give -1 with EIO and leave its reason in the record, even
// where its usual answer is fixed.
TEST_P(Offline, ReportsTheLibraryOffline)
{
    ChangerFixture changer(defaultChangerWith("fault 0x12 check 4 0x44 0x00\n"));
    // The upper 16 bits of the request code give the buffer's length in bytes. It has to reach at
    // least four bytes past ccOffset, or the copy below would read beyond the end.
    std::vector<unsigned char> record(GetParam().code >> 16, 0);
    int error = 0;
    EXPECT_EQ(changer.request(GetParam().code, record.data(), &error), -1);
    EXPECT_EQ(error, EIO);
    std::uint32_t cc = 0;
    // Copied byte by byte, since a byte buffer may not be read through a pointer to another type.
    std::memcpy(&cc, record.data() + GetParam().ccOffset, sizeof cc);
    EXPECT_EQ(cc, CC_LIBRARY_OFFLINE);
}

// The device information and address list requests are not in this table: they still succeed when
// the INQUIRY fails, as tests further down show.
INSTANTIATE_TEST_SUITE_P(ChangerPath, Offline,
                         testing::Values(OfflineCase{"Release", MTIOCLRC, offsetof(CategoryReserveArg, cc)},
                                         OfflineCase{"Reserve", MTIOCLRSC, offsetof(CategoryReserveArg, cc)},
                                         OfflineCase{"SetDeviceCategory", MTIOCLSDC, offsetof(SetDeviceCatArg, cc)},
                                         OfflineCase{"Cancel", MTIOCLC, offsetof(CancelArg, cc)},
                                         OfflineCase{"SetCategoryAttribute", MTIOCLSCA, offsetof(SetCatAttrArg, cc)},
                                         OfflineCase{"QueryMessage", MTIOCLQMID, offsetof(QueryMessageArg, cc)},
                                         OfflineCase{"Query", MTIOCLQ, offsetof(QueryArg, cc)}),
                         [](const testing::TestParamInfo<OfflineCase>& info) { return std::string(info.param.name); });

// These codes give EINVAL, whereas a request refused with a completion code gives EIO; a caller
// can tell the two apart by errno.
TEST(ChangerPath, AnEventWaitAndUnknownCodesAreInvalid)
{
    ChangerFixture changer;
    for (unsigned code : {MTIOCLEW, 0x12345678u}) {
        // A real buffer is passed, so that the error comes from the code and not from a bad
        // pointer.
        std::vector<unsigned char> record(sizeof(mtlewarg), 0);
        int error = 0;
        EXPECT_EQ(changer.request(code, record.data(), &error), -1);
        EXPECT_EQ(error, EINVAL);
    }
}

// ---- device information, device list, address list ----

TEST(ChangerPath, DeviceInformationListsEachDriveWithItsNumberAndName)
{
    ChangerFixture changer;
    // Static, which keeps a record with ORV_DEVINFO_ENTRIES entries off the stack.
    static DevInfoArg info;
    // Filled with a pattern so that the loop below proves the call itself marks the unused
    // entries, without relying on a cleared record.
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(changer.request(MTIOCLDEVINFO, &info), 0);
    EXPECT_EQ(info.entries[0].deviceNumber, DEVICE1);
    // The name is made of the six-character type 007250, the model P1C and the drive's index 00;
    // the second drive ends in 01.
    EXPECT_STREQ(info.entries[0].deviceName, "007250P1C00");
    EXPECT_EQ(info.entries[1].deviceNumber, DEVICE2);
    EXPECT_STREQ(info.entries[1].deviceName, "007240TD501");
    // A reader has no count of drives, so the entries after the last drive must carry the unused
    // mark.
    for (std::size_t i = 2; i < ORV_DEVINFO_ENTRIES; ++i) {
        ASSERT_EQ(info.entries[i].deviceNumber, ORV_UNUSED_DEVICE) << i;
    }
}

TEST(ChangerPath, DeviceInformationDoesNotNeedTheInquiry)
{
    // The drive numbers must come through although the INQUIRY fails; compare the Offline cases,
    // where the same fault ends the request.
    ChangerFixture changer(defaultChangerWith("fault 0x12 check 4 0x44 0x00\n"));
    static DevInfoArg info;
    ASSERT_EQ(changer.request(MTIOCLDEVINFO, &info), 0);
    EXPECT_EQ(info.entries[0].deviceNumber, DEVICE1);
}

TEST(ChangerPath, DeviceListGivesTypeModelSerialAndControlUnit)
{
    ChangerFixture changer;
    static DevListArg list;
    ASSERT_EQ(changer.request(MTIOCLDEVLIST, &list), 0);
    const DevListEntry& first = list.entries[0];
    // The text fields have a fixed width and no terminator, so the length is given explicitly here
    // and below.
    EXPECT_EQ(std::string(first.deviceType, 6), "007250");
    EXPECT_EQ(std::string(first.model, 3), "P1C");
    EXPECT_EQ(std::string(first.serial, 8), "13000120");
    // Counts from 1 in the order of the drives, so the second entry has 2.
    EXPECT_EQ(first.cuid, 1);
    EXPECT_EQ(first.dev, 0);
    EXPECT_EQ(first.zmfNumber, 0u);
    EXPECT_EQ(first.deviceNumber, DEVICE1);
    EXPECT_EQ(std::string(list.entries[1].deviceType, 6), "007240");
    EXPECT_EQ(list.entries[1].cuid, 2);
    EXPECT_EQ(list.entries[2].deviceNumber, ORV_UNUSED_DEVICE);
}

// Here MODE SENSE (0x1a) fails. The record has no completion code for this, so errno alone carries
// the error, and the first entry is still marked unused so that a caller who reads it finds no
// drive.
TEST(ChangerPath, DeviceInformationFailsWithTheDriversError)
{
    ChangerFixture changer(defaultChangerWith("fault 0x1a check 4 0x40 0x00\n"));
    static DevInfoArg info;
    int error = 0;
    EXPECT_EQ(changer.request(MTIOCLDEVINFO, &info, &error), -1);
    EXPECT_EQ(error, EIO);
    EXPECT_EQ(info.entries[0].deviceNumber, ORV_UNUSED_DEVICE);
}

struct IdentifierCase {
    const char* name;
    std::string identifier;
    // If false, the three values below are not looked at.
    bool listed;
    std::uint32_t number;
    const char* deviceName;
    // Compared over eight bytes, which lets a case ask for a serial of zero bytes.
    const char* serial;
};

std::ostream& operator<<(std::ostream& os, const IdentifierCase& c)
{
    return os << c.name;
}

class Identifier : public testing::TestWithParam<IdentifierCase> {};

// One drive with the case's identifier is read through both lists, which must agree on whether it
// is listed at all.
TEST_P(Identifier, GivesTheDerivedValues)
{
    const IdentifierCase& c = GetParam();
    ChangerFixture changer("vendor ZULD\nproduct ZLIB7241L32\nrobot 0\nslot 0x1000 JT0001JA\n"
                           "drive 0x0100 - \"" +
                           c.identifier + "\"\n");
    static DevListArg list;
    static DevInfoArg info;
    ASSERT_EQ(changer.request(MTIOCLDEVLIST, &list), 0);
    ASSERT_EQ(changer.request(MTIOCLDEVINFO, &info), 0);
    if (!c.listed) {
        EXPECT_EQ(list.entries[0].deviceNumber, ORV_UNUSED_DEVICE);
        EXPECT_EQ(info.entries[0].deviceNumber, ORV_UNUSED_DEVICE);
        return;
    }
    EXPECT_EQ(info.entries[0].deviceNumber, c.number);
    EXPECT_STREQ(info.entries[0].deviceName, c.deviceName);
    // The length is given because a serial that is not present is eight zero bytes, which would
    // otherwise end the string at once.
    EXPECT_EQ(std::string(list.entries[0].serial, 8), std::string(c.serial, 8));
}

// The device number is the four hexadecimal digits before the last character, times 16. An
// identifier ending in 12345670 gives 0x4567 * 16 = 0x45670; the thirty-character one ending in
// 123456 gives 0x2345 * 16. With 28 characters the number is 0. The serial is the last eight of 36
// characters, and zero bytes in both shorter listed forms. ULT3580-TD6 is rewritten to type 007240
// and model TD6; an unknown form keeps only the index in its name but still gets its number and
// serial.
INSTANTIATE_TEST_SUITE_P(
    ChangerPath, Identifier,
    testing::Values(IdentifierCase{"FullLength", "ZULD    07252S1C00000000000012345670", true, 0x4567 * 16,
                                   "007252S1C00", "12345670"},
                    IdentifierCase{"TwentyEightCharactersCarryNoNumberNoSerial", "ZULD    07250P1C000000001234", true,
                                   0, "007250P1C00", "\0\0\0\0\0\0\0\0"},
                    IdentifierCase{"ThirtyCharactersCarryANumberNoSerial", "ZULD    07250P1C00000000123456", true,
                                   0x2345 * 16, "007250P1C00", "\0\0\0\0\0\0\0\0"},
                    IdentifierCase{"UltriumForm", "ZULD    ULT3580-TD600000000013000140", true, 0x140, "007240TD600",
                                   "13000140"},
                    IdentifierCase{"NeitherFormGetsOnlyTheIndex", "ZULD    OTHERDRV00000000000013000150", true, 0x150,
                                   "00", "13000150"},
                    IdentifierCase{"TooShortIsNotListed", "ZULD    07250P1C0000000", false, 0, "", ""},
                    IdentifierCase{"BlankStartIsNotListed", "        07250P1C00000000000013000120", false, 0, "", ""},
                    // Longer than the driver's field: the length is cut to the 36 characters held.
                    IdentifierCase{"LongerThanTheFieldIsCut", "ZULD    07250P1C00000000000013000120EXTRA", true, 0x120,
                                   "007250P1C00", "13000120"}),
    [](const testing::TestParamInfo<IdentifierCase>& info) { return std::string(info.param.name); });

// Drives whose identifiers are too short to carry a device number get
// numbers of their own: the first keeps 0, the others are told apart.
TEST(ChangerPath, ShortIdentifiersGetDistinctDeviceNumbers)
{
    // The first two identifiers have 28 characters and would both give 0; the third has the full
    // 36 and keeps the number from its digits.
    ChangerFixture changer("vendor ZULD\nproduct ZLIB7241L32\nrobot 0\nslot 0x1000 JT0001JA\n"
                           "drive 0x0100 - \"ZULD    07250P1C000000001234\"\n"
                           "drive 0x0101 - \"ZULD    07250P1C000000005678\"\n"
                           "drive 0x0102 - \"ZULD    07250P1C00000000000013000120\"\n");
    static DevInfoArg info;
    ASSERT_EQ(changer.request(MTIOCLDEVINFO, &info), 0);
    EXPECT_EQ(info.entries[0].deviceNumber, 0u);
    // The second drive has index 1, which is added to the base.
    EXPECT_EQ(info.entries[1].deviceNumber, liborv::SHORT_ID_NUMBER_BASE + 1);
    EXPECT_EQ(info.entries[2].deviceNumber, 0x120u);

    // The number handed out must also work as input: a mount to it has to load the second drive,
    // 0x0101, and leave the first one empty.
    MountArg mount{};
    mount.deviceNumber = liborv::SHORT_ID_NUMBER_BASE + 1;
    setVolser(mount.volser, "JT0001");
    ASSERT_EQ(changer.request(MTIOCLM, &mount), 0);
    EXPECT_EQ(changer.volumeAt(0x0101), "JT0001JA");
    EXPECT_FALSE(changer.fullAt(0x0100));
}

// Five drives too many are defined. The call must still succeed and fill the record to its last
// entry without going past it.
TEST(ChangerPath, MoreDrivesThanTheRecordHoldsAreCutToItsEntries)
{
    std::string state = "vendor ZULD\nproduct ZLIB7241L32\nrobot 0\n";
    char line[96];
    for (unsigned i = 0; i < ORV_DEVINFO_ENTRIES + 5; ++i) {
        // Each drive gets its own address from 0x2000 upwards, and its index as the last four
        // digits of a 36-character identifier.
        std::snprintf(line, sizeof line, "drive 0x%04x - \"ZULD    07250P1C0000000000001300%04x\"\n", 0x2000 + i, i);
        state += line;
    }
    ChangerFixture changer(state);
    static DevInfoArg info;
    ASSERT_EQ(changer.request(MTIOCLDEVINFO, &info), 0);
    EXPECT_NE(info.entries[ORV_DEVINFO_ENTRIES - 1].deviceNumber, ORV_UNUSED_DEVICE);
    // The last entry has index 1279. Two digits are just the minimum width, so the name grows to
    // 007250P1C1279.
    EXPECT_STREQ(info.entries[ORV_DEVINFO_ENTRIES - 1].deviceName, "007250P1C1279");
}

struct AddressCase {
    const char* name;
    // One line for each path: its address, then 1 if it is in use or 0 if not.
    std::string paths;
    const char* primary;
    // For the three states, 0 means no such path, 1 configured and 2 in use.
    unsigned primaryState;
    const char* lan2;
    unsigned lan2State;
    const char* alternate;
    unsigned alternateState;
};

std::ostream& operator<<(std::ostream& os, const AddressCase& c)
{
    return os << c.name;
}

class AddressList : public testing::TestWithParam<AddressCase> {};

// Paths are placed by their order in the state text: the first is the primary, the second the
// primary's second LAN address, the third the alternate.
TEST_P(AddressList, PlacesEachPath)
{
    const AddressCase& c = GetParam();
    ChangerFixture changer("vendor ZULD\nproduct ZLIB7241L32\nrobot 0\n" + c.paths);
    AddrListArg list{};
    ASSERT_EQ(changer.request(MTIOCLADDR, &list), 0);
    // The product name is padded with blanks to the full 16 characters.
    EXPECT_EQ(std::string(list.libraryName, 16), "ZLIB7241L32     ");
    EXPECT_STREQ(list.identifier, "libsmc");
    // An address may fill its 16 bytes without a terminator, so the length is bounded by the
    // field.
    EXPECT_EQ(std::string(list.primaryAddress, strnlen(list.primaryAddress, 16)), c.primary);
    EXPECT_EQ(list.primaryState, c.primaryState);
    EXPECT_EQ(std::string(list.primaryLan2Address, strnlen(list.primaryLan2Address, 16)), c.lan2);
    EXPECT_EQ(list.primaryLan2State, c.lan2State);
    EXPECT_EQ(std::string(list.alternateAddress, strnlen(list.alternateAddress, 16)), c.alternate);
    EXPECT_EQ(list.alternateState, c.alternateState);
}

std::string manyPaths(unsigned count)
{
    std::string out;
    for (unsigned i = 0; i < count; ++i) {
        out += "path 10.0.0." + std::to_string(i + 1) + (i == 0 ? " 1\n" : " 0\n");
    }
    return out;
}

// Without paths the primary is still reported as in use, with an empty address, because the
// changer did answer. A path in use does not move forward: in SecondInUse the first stays primary
// with state 1 and the second gets state 2. Of twenty paths the first three are kept.
INSTANTIATE_TEST_SUITE_P(ChangerPath, AddressList,
                         testing::Values(AddressCase{"NoPaths", "", "", 2, "", 0, "", 0},
                                         AddressCase{"OneInUse", "path 10.1.2.3 1\n", "10.1.2.3", 2, "", 0, "", 0},
                                         AddressCase{"OneNotInUse", "path 10.1.2.3 0\n", "10.1.2.3", 1, "", 0, "", 0},
                                         AddressCase{"SecondInUse", "path 10.1.2.3 0\npath 10.1.2.4 1\n", "10.1.2.3", 1,
                                                     "10.1.2.4", 2, "", 0},
                                         AddressCase{"ThirdIsTheAlternate", "path a 1\npath b 0\npath c 0\n", "a", 2,
                                                     "b", 1, "c", 1},
                                         AddressCase{"MorePathsThanTheRecordHolds", manyPaths(20), "10.0.0.1", 2,
                                                     "10.0.0.2", 1, "10.0.0.3", 1}),
                         [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

// The request succeeds even so. The state falls to configured where an answering changer without
// paths would be in use, and the address stays empty.
TEST(ChangerPath, AddressListOfAnUnansweredChangerIsConfiguredOnly)
{
    ChangerFixture changer(defaultChangerWith("fault 0x12 check 4 0x44 0x00\n"));
    AddrListArg list{};
    ASSERT_EQ(changer.request(MTIOCLADDR, &list), 0);
    EXPECT_STREQ(list.identifier, "libsmc");
    EXPECT_EQ(list.primaryState, ORV_ADDRESS_CONFIGURED);
    EXPECT_EQ(list.primaryAddress[0], '\0');
}

// Here the INQUIRY works and the vendor-specific command 0xc5 fails. The request still returns 0,
// with the library name and the in-use state it had already filled in.
TEST(ChangerPath, AddressListWithUnreadablePathsKeepsWhatIsFilled)
{
    ChangerFixture changer(defaultChangerWith("fault 0xc5 check 4 0x40 0x00\n"));
    AddrListArg list{};
    ASSERT_EQ(changer.request(MTIOCLADDR, &list), 0);
    EXPECT_EQ(list.primaryState, ORV_ADDRESS_IN_USE);
    EXPECT_EQ(std::string(list.libraryName, 4), "ZLIB");
}

} // namespace
