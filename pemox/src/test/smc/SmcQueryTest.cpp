/*
 * Sends MTIOCLQ query requests to simulated medium changers and compares the replies byte by byte.
 * A state text describes each changer, ChangerFixture is built from it, and the test fills a
 * QueryArg, issues the request and reads the same record back as raw bytes. Because the record is
 * both request and reply, and is static, it has to be cleared before each request. Most checks are
 * table rows run by one parameterised test; a long inventory and the product name table have tests
 * of their own.
 */
#include "ChangerFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// A run of bytes expected in the reply. The offset counts from the start of QueryArg, not from the
// start of the reply data, so {90, {0x20}} means byte 90 of the whole record.
struct Bytes {
    std::size_t at;
    std::vector<unsigned char> value;
};

// One request and what must come back. The rows below fill this by position, so a field added or
// moved here shifts the meaning of every row.
struct QueryCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there.
    const char* name;
    std::string state;
    std::uint32_t subcommand;
    const char* volser;
    std::uint32_t deviceNumber;
    std::uint16_t category;
    int result;
    // Compared only when result is not 0; rows that succeed put 0 here.
    int error;
    // Compared in every row, failed or not. An unknown subcommand expects EINVAL with cc 0, so
    // there errno alone tells of the failure.
    std::uint32_t cc;
    // Only the listed bytes are compared, and a failing row leaves this empty. Numbers of several
    // bytes stand most significant byte first: category 0x1234 is expected as 0x12, 0x34.
    std::vector<Bytes> reply;
};

// GoogleTest uses this to print the parameter of a failed case. It has to stay in the namespace of
// QueryCase to be found; without it the raw bytes of the object would be printed.
std::ostream& operator<<(std::ostream& os, const QueryCase& c)
{
    return os << c.name;
}

// Leaves out the terminating null, so a comparison covers just the characters and says nothing
// about the byte after them.
std::vector<unsigned char> text(const char* t)
{
    return std::vector<unsigned char>(t, t + std::strlen(t));
}

class Query : public testing::TestWithParam<QueryCase> {};

TEST_P(Query, RepliesInTheLibraryPositions)
{
    const QueryCase& c = GetParam();
    ChangerFixture changer(c.state);
    static QueryArg query;
    // The record outlives each case. Without this, bytes of an earlier reply could satisfy the
    // checks of a later one.
    std::memset(&query, 0, sizeof query);
    query.subcommand = c.subcommand;
    // Copies the characters without a terminator, so a name must be no longer than the field. An
    // empty name leaves the field all zero, as the listing from the start needs.
    std::memcpy(query.volser, c.volser, std::strlen(c.volser));
    query.deviceNumber = c.deviceNumber;
    query.category = c.category;
    // Set for every subcommand, though only the two category list rows look for it, at byte 92 of
    // their replies.
    std::memcpy(query.token, "TOKEN001", 8);
    int error = 0;
    EXPECT_EQ(changer.request(MTIOCLQ, &query, &error), c.result);
    if (c.result != 0) {
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(query.cc, c.cc);
    // The echo of the subcommand is required only of a successful reply.
    if (c.result == 0) {
        EXPECT_EQ(query.dataType, c.subcommand);
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&query);
    for (const Bytes& b : c.reply) {
        // Compares as many bytes as the row gives and adds the offset to the message, since one
        // row may check several places.
        EXPECT_EQ(std::vector<unsigned char>(bytes + b.at, bytes + b.at + b.value.size()), b.value) << "at " << b.at;
    }
}

// Two loaded drives, one slot with a volume and one empty. The '?' drive holds an unlabelled
// cartridge, which separates two counts: the inventory expects 2 volumes, JT0009 and JT0001, while
// the volume count expects 3. It also separates two device replies: an unlabelled cartridge gives
// a zero byte and five blanks at byte 90, an empty drive six blanks.
const std::string FULL_DRIVE = "vendor ZULD\nproduct ZLIB7241L32\nvendordata 4c4c534e30303030303132333435\n"
                               "robot 0\nrobot 1\n"
                               "drive 0x0100 JT0009JA \"ZULD    07252W22000000000000130001f0\"\n"
                               "drive 0x0101 ? \"ZULD    07250P1C000000000000130001e0\"\n"
                               "slot 0x1000 JT0001JA\nslot 0x1001 -\n";

// Both slots are taken and there is no "ie" line, so library data must show 2 slots at byte 100, 0
// free ones at byte 104 and 0 stations at byte 109. Its row adds a fault on 0x00, and the query
// must still succeed.
const std::string NO_STATIONS_ALL_FULL = "vendor ZULD\nproduct ZLIB7241L32\nrobot 0\n"
                                         "drive 0x0100 - \"ZULD    07250P1C00000000000013000120\"\n"
                                         "slot 0x1000 JT0001JA\nslot 0x1001 JT0002JA\n";

// Inventory entries are ten bytes apart from byte 100, with a volume's code seven bytes in: JT0001
// at 100 has 0x20 at 107, JT0002 at 110 has 0x22 at 117. CL0003 is expected as 0x3F in volume data
// but 0x30 in the inventory, so the two codes can't share one mapping. Faults differ too: one on
// 0x12 must end in CC_LIBRARY_OFFLINE, those on 0x1a and 0xb8 in CC_IO_FAILED.
INSTANTIATE_TEST_SUITE_P(
    ChangerPath, Query,
    testing::Values(
        QueryCase{"VolumeDataJA", "", 1, "JT0001", 0, 0, 0, 0, 0, {{90, {0x20}}, {91, text("JT0001")}}},
        QueryCase{"VolumeDataJJ", "", 1, "JT0002", 0, 0, 0, 0, 0, {{90, {0x22}}, {91, text("JT0002")}}},
        QueryCase{"VolumeDataNotJ", "", 1, "CL0003", 0, 0, 0, 0, 0, {{90, {0x3F}}, {91, text("CL0003")}}},
        QueryCase{"VolumeDataUnknown", "", 1, "NO0001", 0, 0, -1, EIO, CC_FAILED_VOLUME_NOT_IN_INVENTORY, {}},
        QueryCase{"VolumeDataDriverFailure",
                  defaultChangerWith("fault 0xb8 check 4 0x40 0x00\n"),
                  1,
                  "JT0001",
                  0,
                  0,
                  -1,
                  EIO,
                  CC_IO_FAILED,
                  {}},
        QueryCase{"ExpandedVolumeData", "", 7, "JT0002", 0, 0, 0, 0, 0, {{92, {0x22}}, {94, text("JT0002")}}},
        QueryCase{"LibraryData",
                  "",
                  2,
                  "",
                  0,
                  0,
                  0,
                  0,
                  0,
                  {{89, {0x80, 0x00}},
                   {92, {0x11, 0xA8}},
                   {94, {0x72, 0x41}},
                   {97, {0x01, 0x23, 0x45}},
                   {100, {0, 0, 0, 6}},
                   {104, {0, 0, 0, 3}},
                   {108, {2, 2, 0, 1}},
                   {112, {0xF8, 0, 0, 0, 0, 0, 0, 0}},
                   {120, {0x00, 0xF0}}}},
        QueryCase{"LibraryDataFullSlotsNoStationsNotReady",
                  NO_STATIONS_ALL_FULL + "fault 0x00 status 0x08\n",
                  2,
                  "",
                  0,
                  0,
                  0,
                  0,
                  0,
                  {{89, {0x81, 0x40}},
                   {92, {0, 0}},
                   {100, {0, 0, 0, 2}},
                   {104, {0, 0, 0, 0}},
                   {108, {1, 0, 0, 1}},
                   {120, {0, 0}}}},
        QueryCase{"LibraryDataStationsAllFull",
                  "vendor ZULD\nproduct ZLIB7241L32\nrobot 0\nslot 0x1000 -\nie 0x0010 A1\nie 0x0011 A2\n",
                  2,
                  "",
                  0,
                  0,
                  0,
                  0,
                  0,
                  {{92, {0x11, 0x18}}, {109, {2}}}},
        QueryCase{"LibraryDataTwoRobotsUnlabelledOnly",
                  "vendor ZULD\nproduct ZLIB7241L32\nrobot 0\nrobot 1\nslot 0x1000 ?\n",
                  2,
                  "",
                  0,
                  0,
                  0,
                  0,
                  0,
                  {{112, {0xF0, 0xF0, 0}}}},
        QueryCase{"LibraryDataDriverFailure",
                  defaultChangerWith("fault 0x1a check 4 0x40 0x00\n"),
                  2,
                  "",
                  0,
                  0,
                  -1,
                  EIO,
                  CC_IO_FAILED,
                  {}},
        QueryCase{"Statistics",
                  FULL_DRIVE,
                  3,
                  "",
                  0,
                  0,
                  0,
                  0,
                  0,
                  {{92, text("007241L32")}, {101, text("ZUL")}, {104, text("LLSN0000012345")}, {118, {0, 2, 0, 2}}}},
        QueryCase{"Inventory",
                  "",
                  4,
                  "",
                  0,
                  0,
                  0,
                  0,
                  0,
                  {{89, {0x01, 0x23, 0x45}},
                   {92, {0, 0, 0, 3}},
                   {100, text("JT0001")},
                   {107, {0x20}},
                   {110, text("JT0002")},
                   {117, {0x22}},
                   {120, text("CL0003")},
                   {127, {0x30}},
                   {130, text("      ")}}},
        QueryCase{"InventoryDrivesFirst",
                  FULL_DRIVE,
                  4,
                  "",
                  0,
                  0,
                  0,
                  0,
                  0,
                  {{92, {0, 0, 0, 2}}, {100, text("JT0009")}, {110, text("JT0001")}}},
        QueryCase{"InventoryAfterAVolser",
                  "",
                  4,
                  "JT0001",
                  0,
                  0,
                  0,
                  0,
                  0,
                  {{92, {0, 0, 0, 3}}, {100, text("JT0002")}, {110, text("CL0003")}, {120, text("      ")}}},
        QueryCase{"InventoryAfterAnUnknownVolserListsNothing",
                  "",
                  4,
                  "NO0001",
                  0,
                  0,
                  0,
                  0,
                  0,
                  {{92, {0, 0, 0, 3}}, {100, text("      ")}}},
        QueryCase{"CategoryInventoryIsEmpty",
                  "",
                  5,
                  "",
                  0,
                  0x1234,
                  0,
                  0,
                  0,
                  {{89, {0x01, 0x23, 0x45}}, {96, {0x12, 0x34}}, {100, text("      ")}, {106, {0}}}},
        QueryCase{
            "DeviceDataLoaded", FULL_DRIVE, 6, "", 0x1f0, 0, 0, 0, 0, {{90, text("JT0009")}, {100, {0xE1, 0x24}}}},
        QueryCase{"DeviceDataUnlabelled",
                  FULL_DRIVE,
                  6,
                  "",
                  0x1e0,
                  0,
                  0,
                  0,
                  0,
                  {{90, {0, ' ', ' ', ' ', ' ', ' '}}, {100, {0xE1, 0x11}}}},
        QueryCase{"DeviceDataEmptyDrive", "", 6, "", 0x130, 0, 0, 0, 0, {{90, text("      ")}, {100, {0xC1, 0xFF}}}},
        QueryCase{"DeviceDataUnknownDevice", "", 6, "", 0x999, 0, -1, EIO, CC_DEVICE_NOT_IN_LIBRARY, {}},
        QueryCase{"VolumeCount",
                  FULL_DRIVE,
                  8,
                  "",
                  0,
                  0,
                  0,
                  0,
                  0,
                  {{89, {0x01, 0x23, 0x45}}, {92, {0, 0, 0, 3}}, {96, {0, 0}}}},
        QueryCase{
            "VolumeCountOfACategory", FULL_DRIVE, 8, "", 0, 0x0100, 0, 0, 0, {{92, {0, 0, 0, 0}}, {96, {0x01, 0x00}}}},
        QueryCase{"CategoryList", "", 9, "", 0, 0, 0, 0, 0, {{89, {0x01, 0x23, 0x45}}, {92, text("TOKEN001")}}},
        QueryCase{"CategoryAttributeList", "", 10, "", 0, 0, 0, 0, 0, {{92, text("TOKEN001")}}},
        QueryCase{"UnknownSubcommand", "", 11, "", 0, 0, -1, EINVAL, 0, {}},
        QueryCase{"InquiryFails",
                  defaultChangerWith("fault 0x12 check 4 0x44 0x00\n"),
                  2,
                  "",
                  0,
                  0,
                  -1,
                  EIO,
                  CC_LIBRARY_OFFLINE,
                  {}}),
    [](const testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// One reply has room for 100 entries, so 150 volumes need two requests. The count must stay the
// full 150 even though the list is cut.
TEST(ChangerPath, InventoryListsAHundredOfMoreVolumesAndCountsAll)
{
    std::string state = "vendor ZULD\nproduct ZLIB7241L32\nrobot 0\n";
    char line[64];
    for (unsigned i = 0; i < 150; ++i) {
        // Gives slots 0x1000 to 0x1095 the volumes V00000 to V00149. The fixed widths make the
        // names sort in slot order, so an entry's position tells which volume belongs there.
        std::snprintf(line, sizeof line, "slot 0x%04x V%05uJA\n", 0x1000 + i, i);
        state += line;
    }
    ChangerFixture changer(state);
    static QueryArg query;
    std::memset(&query, 0, sizeof query);
    query.subcommand = 4;
    ASSERT_EQ(changer.request(MTIOCLQ, &query), 0);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&query);
    EXPECT_EQ(std::vector<unsigned char>(bytes + 92, bytes + 96), (std::vector<unsigned char>{0, 0, 0, 150}));
    // The hundredth entry starts at 100 + 10 * 99 = 1090.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 100 + 10 * 99, 6), "V00099");
    // Byte 1100 is the first after the hundred entries. It must still hold the zeros from the
    // memset, which shows that the list did not run on.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 1100, 13), std::string(13, '\0'));

    // Naming the 100th volume lists the fifty after it.
    std::memset(&query, 0, sizeof query);
    query.subcommand = 4;
    // The named volume is itself left out of the list, so a caller continues by passing the last
    // name it received.
    std::memcpy(query.volser, "V00099", 6);
    ASSERT_EQ(changer.request(MTIOCLQ, &query), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 100, 6), "V00100");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 100 + 10 * 49, 6), "V00149");
    // Entry 50, at byte 600, follows the last volume. Six blanks there end a list shorter than a
    // hundred.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 100 + 10 * 50, 6), "      ");
}

// One product name and what two different replies must make of it.
struct ModelCase {
    const char* product;
    // Four digits packed two to a byte, so 7241 is 0x72, 0x41.
    std::vector<unsigned char> machineType;
    const char* statistics; // bytes 92-100
};

std::ostream& operator<<(std::ostream& os, const ModelCase& c)
{
    return os << c.product;
}

class ModelTable : public testing::TestWithParam<ModelCase> {};

// Library data must carry the packed machine type, and statistics the same digits as text after
// "00", then three model characters. Where those characters start depends on the model: index 8 of
// "ZLIB7241L32" gives "L32", index 9 of "LIB05804XYZW" gives "YZW". Positions past the end of the
// name become blanks, so "7243 7235" gives "5" and two blanks.
TEST_P(ModelTable, GivesMachineTypeAndModelCharacters)
{
    ChangerFixture changer(std::string("vendor ZULD\nproduct ") + GetParam().product + "\nrobot 0\nslot 0x1000 -\n");
    static QueryArg query;
    std::memset(&query, 0, sizeof query);
    query.subcommand = 2;
    ASSERT_EQ(changer.request(MTIOCLQ, &query), 0);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&query);
    EXPECT_EQ(std::vector<unsigned char>(bytes + 94, bytes + 96), GetParam().machineType);
    // Clears the library data reply too, so the text checked next can only come from the second
    // request.
    std::memset(&query, 0, sizeof query);
    query.subcommand = 3;
    ASSERT_EQ(changer.request(MTIOCLQ, &query), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 92, 9), GetParam().statistics);
}

// The last two rows hold two known numbers each, in both orders, so position in the name can't be
// what decides between them.
INSTANTIATE_TEST_SUITE_P(ChangerPath, ModelTable,
                         testing::Values(ModelCase{"ABC7250DEFGHIJK", {0x72, 0x50}, "00725050D"},
                                         ModelCase{"ZLIB7241L32", {0x72, 0x41}, "007241L32"},
                                         ModelCase{"LIB05804XYZW", {0x58, 0x04}, "005804YZW"},
                                         ModelCase{"LIB 5807", {0x58, 0x07}, "005807   "},
                                         // The later row of the table wins.
                                         ModelCase{"7243 7235", {0x72, 0x43}, "0072435  "},
                                         ModelCase{"7235 7243", {0x72, 0x43}, "0072433  "}),
                         [](const testing::TestParamInfo<ModelCase>& info) {
                             // Test names can't contain blanks, so "LIB 5807" becomes "LIB_5807".
                             // Two products that differ only in such characters would collide.
                             std::string name;
                             for (const char* p = info.param.product; *p != '\0'; ++p) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char may have.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

} // namespace
