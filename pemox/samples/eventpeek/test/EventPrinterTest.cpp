// The readable form of every event family, the operational states, the
// completion-code texts and the statistics reply, byte for byte.
#include "EventPrinter.h"
#include "EventTexts.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds the message of an event: positions from the start of eventData.
struct MessageBytes {
    // Value-initialised to zero, so a case sets just the bytes it cares about; the rest print as
    // 00, 0000 or an empty text.
    mtlewarg event{};

    MessageBytes& code(std::uint32_t value)
    {
        event.eventCode = value;
        return *this;
    }
    // Stores the bytes one after the other from position on. They are given as int so that 0xC0 or
    // 'A' can be written without a cast, and each is cut to 8 bits. There is no bounds check:
    // position plus the number of bytes must stay inside eventData.
    MessageBytes& at(int position, std::initializer_list<int> bytes)
    {
        for (int byte : bytes) {
            event.eventData[position++] = static_cast<std::uint8_t>(byte);
        }
        return *this;
    }
    // Copies the characters without a terminating NUL, so a text can touch the next field. In the
    // volume exception case "VOL123" fills positions 23 to 28 and the ERA code follows directly at
    // 29. The caller keeps position plus length inside eventData.
    MessageBytes& text(int position, const std::string& value)
    {
        std::memcpy(event.eventData + position, value.data(), value.size());
        return *this;
    }
};

struct EventCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only characters googletest accepts there, in practice letters and digits.
    const char* name;
    // Held by value: the builder calls return a reference to a temporary that is gone at the end
    // of the expression, so a reference member would dangle.
    MessageBytes message;
    std::string printed;
};

class EventFamilyTest : public ::testing::TestWithParam<EventCase> {};

// Compares the complete output, so an extra blank, a missing newline or an unexpected line fails
// the case. Codes without any output are covered the same way, with an empty expected text.
TEST_P(EventFamilyTest, Printed)
{
    CapturedStream out;
    PrintEventDetails(out.stream(), GetParam().message.event);
    EXPECT_EQ(out.text(), GetParam().printed);
}

// Continuation lines start under the first value: 3 blanks and a label dotted to 21 characters
// make 24.
const std::string B24(24, ' ');
// The label "input/output status" with its 4 dots takes 23 characters, so behind the 3 leading
// blanks its values start at column 26 instead of 24.
const std::string B26(26, ' ');

// Bytes are written at the positions the printer reads. For the I/O station, 0x21 at position 13
// prints 2 input and 1 output stations, one per half byte, and the three bits of status 0xC1 print
// three lines. A mount's volsers sit at 17 to 22 and 23 to 28; the "TAIL" behind them must not
// appear. Flag 0x40 has a text for mount and demount but none for eject, which therefore prints
// 00. Most two-byte values are high byte first, yet the message ID 78 56 34 12 prints as 12345678.
INSTANTIATE_TEST_SUITE_P(
    Events, EventFamilyTest,
    ::testing::Values(
        EventCase{"EquipmentCheck", MessageBytes().code(0), "Library Attachement facility Equipment Check.\n"},
        EventCase{"Undefined1", MessageBytes().code(1), "Undefined.\n"},
        EventCase{"Undefined10", MessageBytes().code(10), "Undefined.\n"},
        EventCase{"Undefined29", MessageBytes().code(29), "Undefined.\n"},
        EventCase{"Undefined30", MessageBytes().code(30), "Undefined.\n"},
        EventCase{"ManualMode", MessageBytes().code(18), "Library Not capable - Manul Mode.\n"},
        EventCase{"Statistics", MessageBytes().code(26), "Library Statistics.\n"},
        EventCase{"DamagedCartridge", MessageBytes().code(40), "Damaged Cartridge Ejected.\n"},
        EventCase{"AttentionOutsideTheTable", MessageBytes().code(41), ""},
        EventCase{"DelayedResponseOfAPassthru", MessageBytes().code(3244), ""},
        EventCase{"CategoryChange", MessageBytes().code(50).at(13, {0x00, 0x2F}),
                  "Category state change.\n   category.............002F\n"},
        EventCase{"OperatorMessage", MessageBytes().code(51).text(12, "CHECK DOOR 2"),
                  "Library manager operator message\n   CHECK DOOR 2\n"},
        EventCase{"OperatorMessageFillingTheRecord", MessageBytes().code(51).text(12, std::string(4088, 'M')),
                  "Library manager operator message\n   " + std::string(4088, 'M') + "\n"},
        EventCase{"IoStationNoStatus", MessageBytes().code(52).at(13, {0x21, 0x00, 0x69, 0x01, 0x12, 0x34, 0x56, 0x78}),
                  "I/O station state change\n"
                  "   input stations.........2\n"
                  "   output stations........1\n"
                  "   input/output status....00\n"
                  "   ERA code...............69 - going FULL\n"
                  "   error code modifier....01\n"
                  "   first error code.......1234\n"
                  "   last error code........5678\n"},
        EventCase{"IoStationThreeStatusBits", MessageBytes().code(52).at(13, {0x11, 0xC1, 0x00}),
                  "I/O station state change\n"
                  "   input stations.........1\n"
                  "   output stations........1\n"
                  "   input/output status....ALL input stations empty\n" +
                      B26 + "Input station door open\n" + B26 +
                      "Output station door open\n"
                      "   ERA code...............00 - going to NOT_FULL\n"
                      "   error code modifier....00\n"
                      "   first error code.......0000\n"
                      "   last error code........0000\n"},
        EventCase{"IoStationOtherEra", MessageBytes().code(52).at(14, {0x3C, 0x6A}),
                  "I/O station state change\n"
                  "   input stations.........0\n"
                  "   output stations........0\n"
                  "   input/output status....ALL output stations empty\n" +
                      B26 + "ALL output stations full\n" + B26 + "I/O stations in input mode\n" + B26 +
                      "Bulk input/output allowed\n"
                      "   ERA code...............6A\n"
                      "   error code modifier....00\n"
                      "   first error code.......0000\n"
                      "   last error code........0000\n"},
        EventCase{"OperationalState", MessageBytes().code(53).at(12, {0xA0, 0x01, 0x62, 0x03, 0x04, 0x05, 0x06, 0x07}),
                  "Operational state change\n"
                  "   operational state....Automated Operational State \n" +
                      B24 + "Manual Mode Operational State \n" + B24 +
                      "Undefined state \n"
                      "   ERA code.............62\n"
                      "   error code modifier..03\n"
                      "   first error code.....0405\n"
                      "   last error code......0607\n"},
        EventCase{
            "VolumeException",
            MessageBytes().code(54).at(12, {1, 3, 0, 0x01, 0x0F}).text(23, "VOL123").at(29, {0x6B, 1, 2, 3, 4, 5}),
            "Volume exception\n"
            "   operation code.......Volume Movement\n"
            "   exception code.......Duplicate VOLSER Ejected\n"
            "   category.............010F\n"
            "   volser...............VOL123\n"
            "   ERA code.............6B\n"
            "   error code modifier..01\n"
            "   first error code.....0203\n"
            "   last error code......0405\n"},
        EventCase{"VolumeExceptionOfUnknownCodes", MessageBytes().code(54).at(12, {9, 0x20}).text(23, "AB"),
                  "Volume exception\n"
                  "   operation code.......09\n"
                  "   exception code.......20\n"
                  "   category.............0000\n"
                  "   volser...............AB\n"
                  "   ERA code.............00\n"
                  "   error code modifier..00\n"
                  "   first error code.....0000\n"
                  "   last error code......0000\n"},
        EventCase{
            "DeviceAvailability",
            MessageBytes().code(55).at(12, {0x1A, 0x01, 0x02, 0x03, 0x07, 'A', 0x6C, 0x01, 0x02, 0x03, 0x04, 0x05}),
            "Device Availability Change\n"
            "   sequence number.........10203\n"
            "   device address..........1A\n"
            "   subsystem id............7\n"
            "   Device Availability.....A\n"
            "    ERA code................6C\n"
            "    error code modifier.....01\n"
            "    error code..............0203\n"
            "    other code..............0405\n"},
        EventCase{"DeviceCategory", MessageBytes().code(56).at(12, {0x0B, 0x00, 0x00, 0x2A, 0x80}),
                  "Device Category Change\n"
                  "   device address......B\n"
                  "   category............002A\n"
                  "   ICL parameters......80\n"},
        // The two volsers stand side by side without a NUL between them.
        EventCase{"MountComplete", MessageBytes().code(60).at(13, {0, 0xC0, 0x00, 0x01}).text(17, "VOL001VOL002TAIL"),
                  "Mount complete\n"
                  "   completion code......Complete - No error.\n"
                  "   operation flags......Manual mode mount\n" +
                      B24 +
                      "Automatic cartridge loader mount\n"
                      "   category.............0001\n"
                      "   operation volser.....VOL001\n"
                      "   vision read volser...VOL002\n"},
        EventCase{"DemountComplete", MessageBytes().code(61).at(13, {7, 0x40, 0xFF, 0x10}).text(17, "VOL001"),
                  "Demount complete\n"
                  "   completion code......Failed - Hardware.\n"
                  "   operation flags......Automatic cartridge loader demount\n"
                  "   category.............FF10\n"
                  "   operation volser.....VOL001\n"
                  "   vision read volser...\n"},
        EventCase{"AuditComplete", MessageBytes().code(62).at(12, {1, 60, 0x20}).text(17, "AUD001AUD001"),
                  "Audit complete\n"
                  "   audit type...........01\n"
                  "   completion code......Undefined completion code.\n"
                  "   operation flags......Logical volume audited\n"
                  "   category.............0000\n"
                  "   operation volser.....AUD001\n"
                  "   vision read volser...AUD001\n"},
        EventCase{"EjectCompleteWithoutItsFlag", MessageBytes().code(63).at(13, {5, 0x40}),
                  "Eject complete\n"
                  "   completion code......Cancelled - Order sequence. \n"
                  "   operation flags......00\n"
                  "   category.............0000\n"
                  "   operation volser.....\n"
                  "   vision read volser...\n"},
        EventCase{"EjectCompleteManual", MessageBytes().code(63).at(14, {0x80}),
                  "Eject complete\n"
                  "   completion code......Complete - No error.\n"
                  "   operation flags......Manual mode eject\n"
                  "   category.............0000\n"
                  "   operation volser.....\n"
                  "   vision read volser...\n"},
        EventCase{"LibraryOperationComplete",
                  MessageBytes().code(64).at(0, {0x40, 0x00, 0x00, 0x17, 0x78, 0x56, 0x34, 0x12}).at(46, {0x05, 0x02}),
                  "Library Operation complete\n"
                  "   message ID...........12345678\n"
                  "   message length.......64\n"
                  "   message code.........17\n"
                  "   operation type.......05\n"
                  "   completion code......02\n"}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// One state word with its full expected text. The first name stands without indentation, because
// the caller has already printed the label in front of it.
struct StateCase {
    const char* name;
    std::uint16_t state;
    std::string printed;
};

class OperationalStatesTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(OperationalStatesTest, Printed)
{
    CapturedStream out;
    // An indent of 4 differs from the 24 blanks used inside an event, which shows that the width
    // follows the argument and is not fixed.
    print_operational_states(out.stream(), GetParam().state, 4);
    EXPECT_EQ(out.text(), GetParam().printed);
}

// The names run from the highest bit down, against the order of the table. 0x0300 is 0x0200 plus
// 0x0100, so "Offline " comes first and "Intervention Required " follows behind 4 blanks; 0x000A
// is 0x0008 plus 0x0002. With 0xFFFF all 16 rows are printed once, which would reveal a swapped or
// missing row. Zero has its own form, "0000" and a newline.
INSTANTIATE_TEST_SUITE_P(
    States, OperationalStatesTest,
    ::testing::Values(StateCase{"None", 0, "0000\n"}, StateCase{"Automated", 0x8000, "Automated Operational State \n"},
                      StateCase{"OfflineAndIntervention", 0x0300, "Offline \n    Intervention Required \n"},
                      StateCase{
                          "SmokeAndSwitchover", 0x000A,
                          "Environmental Alert -- smoke detected \n    Library Manager Switchover In Progress \n"},
                      StateCase{"EveryBit", 0xFFFF,
                                "Automated Operational State \n"
                                "    Paused Operational State \n"
                                "    Manual Mode Operational State \n"
                                "    Degraded Operation \n"
                                "    Safety Enclose Interlock Open \n"
                                "    Vision system Non-Operational \n"
                                "    Offline \n"
                                "    Intervention Required \n"
                                "    Library Manager Check 1 Condition \n"
                                "    All Storage Cells Full \n"
                                "    Out of Cleaner Volumes \n"
                                "    Dual Write Disabled \n"
                                "    Environmental Alert -- smoke detected \n"
                                "    Managed Manual Mode Operational State \n"
                                "    Library Manager Switchover In Progress \n"
                                "    Undefined state \n"}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

struct CodeCase {
    const char* name;
    std::uint32_t code;
    const char* text;
};

class CompletionCodeTextTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CompletionCodeTextTest, Row)
{
    // Compares the characters; a plain comparison of the two pointers would only test whether the
    // literals share an address.
    EXPECT_STREQ(completion_code_text(GetParam().code), GetParam().text);
}

// The cases sit on the borders of the table's blocks: 18 and 19, 31 and 32, 48 and 49. A filler
// row too many or too few moves the texts from 32 on and fails here. 60 and 0xFFFFFFFF lie beyond
// the table and check that the lookup falls back to its last row. The blank at the end of row 5 is
// part of the expected text.
INSTANTIATE_TEST_SUITE_P(
    Codes, CompletionCodeTextTest,
    ::testing::Values(CodeCase{"NoError", 0, "Complete - No error."},
                      CodeCase{"CategoryNotChanged", 3, "Complete - Category assign. not changed."},
                      CodeCase{"OrderSequenceWithItsBlank", 5, "Cancelled - Order sequence. "},
                      CodeCase{"UnableToLoad", 16, "Failed - Unable to load cartridge"},
                      CodeCase{"DamagedCartridge", 17, "Failed - Cartridge damaged unable to load"},
                      CodeCase{"DemountBeforeExecution", 18, "Demount Complete Signaled before execution"},
                      CodeCase{"FirstUndefined", 19, "Undefined completion code."},
                      CodeCase{"LastUndefined", 31, "Undefined completion code."},
                      CodeCase{"NotConfigured", 32, "Error QOTR is not configured."},
                      CodeCase{"NotNotificationPort", 40, "Error Device is not notification-port QOTR."},
                      CodeCase{"InternalError", 43, "Error Internal error."},
                      CodeCase{"NotAnQotrDevice", 45, "Error Not an QOTR device."},
                      CodeCase{"TimedOut", 48, "Error Command timed out."},
                      CodeCase{"Row49", 49, "Undefined completion code."},
                      CodeCase{"Sixty", 60, "Undefined completion code."},
                      CodeCase{"Unmapped", 0xFFFFFFFFu, "Undefined completion code."}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// A statistics reply: positions from record offset 88.
QueryArg statisticsReply(const std::function<void(std::uint8_t*)>& fill)
{
    // Zeroed before the callback writes into it, so each counter the callback leaves alone is 0
    // and must stay out of the output.
    QueryArg query{};
    // Hands the callback a pointer to dataType, not to the start of the record, so its positions
    // count from there: position 30 is record offset 118. The callback writes straight into the
    // local record, unchecked, and the finished record is returned by value.
    fill(reinterpret_cast<std::uint8_t*>(&query) + offsetof(QueryArg, dataType));
    return query;
}

// Stores value high byte first, whatever the host's own order: 258 is 0x0102 and becomes 01 02.
// Bits above the lowest 16 are dropped. Reading the pair in the wrong order would give 513, so 258
// also tests the printer's byte order.
void put16(std::uint8_t* reply, int position, unsigned value)
{
    reply[position] = static_cast<std::uint8_t>(value >> 8);
    reply[position + 1] = static_cast<std::uint8_t>(value);
}

// The six lines expected from the bytes identify() writes. Both must change together, since the
// statistics tests compare this text literally.
const std::string IDENTIFICATION = "   hour index...........258\n"
                                   "   machine type.........003494\n"
                                   "   model number.........L10\n"
                                   "   manufacturer.........ORV\n"
                                   "   plant................13\n"
                                   "   sequence number......000000012345\n";

// Fills positions 2 to 29, everything in front of the counters. The 26 characters split by width
// alone: 6 for the machine type, 3 each for model and manufacturer, 2 for the plant and 12 for the
// sequence number. They start at 4 and end at 29, directly before the first counter at 30.
void identify(std::uint8_t* reply)
{
    put16(reply, 2, 258);
    // Side by side without NULs, as the library sends them.
    std::memcpy(reply + 4, "003494L10ORV13000000012345", 26);
}

// The exact comparison also proves the negative: a single counter printed with value 0 would make
// the text longer and fail.
TEST(StatisticsTest, AllCountersZeroPrintsOnlyTheIdentification)
{
    CapturedStream out;
    PrintStatistics(out.stream(), statisticsReply(identify));
    EXPECT_EQ(out.text(), IDENTIFICATION);
}

// Picks counters from the start, the middle and the end of the reply. A position maps to its label
// by (position - 30) / 2: 54 gives row 12, 102 gives row 36 and 118 gives row 44, the last one.
// 65535 checks that a counter is printed unsigned and in full width. The lines must come in reply
// order, with nothing for the zero counters between them.
TEST(StatisticsTest, CountersThatAreNotZeroPrintWithTheirLabels)
{
    CapturedStream out;
    PrintStatistics(out.stream(), statisticsReply([](std::uint8_t* reply) {
                        identify(reply);
                        put16(reply, 30, 12);     // drives
                        put16(reply, 32, 3);      // mounted drives
                        put16(reply, 54, 0x0102); // mounts/hour
                        put16(reply, 102, 65535); // pending audits
                        put16(reply, 118, 7);     // input stores/hour
                    }));
    EXPECT_EQ(out.text(), IDENTIFICATION + "   drives...............12\n"
                                           "   mounted drives.......3\n"
                                           "   mounts/hour..........258\n"
                                           "   pending audits.......65535\n"
                                           "   input stores/hour....7\n");
}

// Sets all 45 counters to 1 so that each prints exactly one line with a one-digit value, which
// makes all counter lines equally long whatever their label.
TEST(StatisticsTest, EveryLabelIsPaddedToTwentyOneCharacters)
{
    CapturedStream out;
    PrintStatistics(out.stream(), statisticsReply([](std::uint8_t* reply) {
                        for (std::size_t i = 0; i < STATISTICS_COUNTERS; ++i) {
                            // The counters lie two bytes apart from position 30, so the last one,
                            // i = 44, is written at 118 and 119.
                            put16(reply, 30 + 2 * static_cast<int>(i), 1);
                        }
                    }));
    const std::string text = out.text();
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> counters;
    for (int i = 0; std::getline(lines, line); ++i) {
        // The first six lines are the identification. It is printed here too, although its fields
        // were left zero, and does not follow the counter layout.
        if (i >= 6) {
            counters.push_back(line);
        }
    }
    // Stops the test at once if a counter line is missing or added, before the lines are checked
    // singly.
    ASSERT_EQ(counters.size(), STATISTICS_COUNTERS);
    for (const auto& counter : counters) {
        // 3 blanks, 21 characters of label with its dots and the digit 1 make 25. A label longer
        // than 21 characters would push its value out of the column and fail here.
        EXPECT_EQ(counter.size(), 25u) << counter;
        EXPECT_EQ(counter.substr(0, 3), "   ") << counter;
        EXPECT_EQ(counter.back(), '1') << counter;
    }
    // Spells out the tightest paddings: this label has 19 characters and gets two dots, the one
    // below has 20 and gets a single dot. The length check alone would also accept blanks in their
    // place.
    EXPECT_NE(text.find("   index demounts/hour..1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   max pending demounts.1\n"), std::string::npos) << text;
}

} // namespace
