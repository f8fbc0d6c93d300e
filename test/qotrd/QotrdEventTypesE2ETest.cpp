// eventpeek through the real qotrd for each kind of library message that
// makes an event: the scripted library manager sends the unsolicited
// messages, the library operation complete and the attention messages
// (zuld6261 never sends them); zuld6261 on the media-manager server
// stand-in sends the demount, audit and eject completions of real orders.
// One row each: the frame or the orders, and what eventpeek must print.
#include "ClientRuns.h"
#include "EmulatorLibrary.h"
#include "QotrdDaemon.h"
#include "ScriptFrames.h"
#include "ScriptedLibrary.h"

#include "FileWait.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string PROGRAM = EVENTPEEK_PATH;
const std::string TIME_LINE = PROGRAM + ": [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d{2}:\\d{2}:\\d{2} \\d{4}\n";
const std::string UNSOLICITED = "An unsolicited attention message has been recieved.\n";
const std::string DELAYED = "A delayed response message has been recieved.\n";

const std::string FIXED = ScriptFrames::FIXED;
constexpr int WAIT_SECONDS = 3;

struct ScriptedEvent {
    const char* name;
    std::string frame;   // the event's frame from its type byte, after the fixed header bytes
    std::string answer;  // script lines after the frame (the statistics query's reply)
    std::string traced;  // the daemon's trace line of the message
    std::string printed; // eventpeek's lines after the time line (a regex)
    // The order the manager got from the watcher's request, by frame
    // offset; none for an event that asks for nothing.
    std::vector<std::pair<std::size_t, std::uint8_t>> asked;
};

std::ostream& operator<<(std::ostream& out, const ScriptedEvent& c)
{
    return out << c.name;
}

// An attention message 0x51 with its error recovery action and volser.
std::string attention(const std::string& era, const std::string& volser)
{
    return "51FF 00000020 00000000000000000000000000000000 " + era + " 00 00000000 " + volser;
}

std::vector<ScriptedEvent> scriptedEvents()
{
    return {
        // Unsolicited messages 0x11, 0x14-0x16: length field at 20-21,
        // bytes A and B, the event id at 24-27, byte C, then the fields
        // from 29 (after the drive byte for 0x15 and 0x16).
        {"OperatorMessage",
         "11FF 00000020 0014 0011 44556677 00 C8C5D3D3D640E6D6D9D3C4", // "HELLO WORLD"
         "",
         "Operator message (0x11)",
         UNSOLICITED + "Request ID: 44556677\nLibrary manager operator message\n   HELLO WORLD\n",
         {}},
        {"VolumeException",
         // 0x14 counts 6 more than its length field says.
         "14FF 00000020 001A 0014 44556677 00 "
         "02 07 00 0123 000000000000 E5D6D3F0F0F1 75 03 1122 3344",
         "",
         "Volume Exception (0x14)",
         UNSOLICITED + "Request ID: 44556677\nVolume exception\n"
                       "   operation code.......Category Selection\n"
                       "   exception code.......Volume Inaccessible\n"
                       "   category.............0123\n"
                       "   volser...............VOL001\n"
                       "   ERA code.............75\n"
                       "   error code modifier..03\n"
                       "   first error code.....1122\n"
                       "   last error code......3344\n",
         {}},
        {"DeviceAvailabilityChange",
         "15A3 00000020 000E 0015 44556677 00 012345 07 C1 62 01 0A0B 0C0D",
         "",
         "Device availability change (0x15)",
         UNSOLICITED + "Request ID: 44556677\nDevice Availability Change\n"
                       "   sequence number.........12345\n"
                       "   device address..........A3\n"
                       "   subsystem id............7\n"
                       "   Device Availability.....A\n"
                       "    ERA code................62\n"
                       "    error code modifier.....01\n"
                       "    error code..............0A0B\n"
                       "    other code..............0C0D\n",
         {}},
        {"DeviceCategoryChange",
         "16A4 00000020 000D 0016 44556677 00 00 0345 9A",
         "",
         "Device category change (0x16)",
         UNSOLICITED + "Request ID: 44556677\nDevice Category Change\n"
                       "   device address......A4\n"
                       "   category............0345\n"
                       "   ICL parameters......9A\n",
         {}},
        // A library operation complete is a delayed response of the
        // daemon's own code 3244, for which the watcher prints no details.
        {"LibraryOperationComplete",
         "17FF 00000020 00000000000000000000000000000000 0010 0017 55667788 00 00 0102030405060708",
         "",
         "HID(55667788), Library Operation Complete, (0x17)",
         DELAYED + "Request ID: 55667788\n",
         {}},
        // Attention messages carry no id; the event is the action minus 0x60.
        {"AttentionVolserMisplaced",
         attention("6B", "E5D6D3F0F0F1"),
         "",
         "Unsolicited Attention message (0x51), ERA(6B)",
         UNSOLICITED + "Request ID: 0\nLibrary VOLSER Misplaced.\n",
         {}},
        {"AttentionDriveFailure",
         attention("84", "000000000000"),
         "",
         "Unsolicited Attention message (0x51), ERA(84)",
         UNSOLICITED + "Request ID: 0\nLibrary Drive Failure.\n",
         {}},
        // The last action of the table, and one outside it: event 41, of
        // which the watcher prints nothing more.
        {"AttentionDamagedCartridgeEjected",
         attention("88", "000000000000"),
         "",
         "Unsolicited Attention message (0x51), ERA(88)",
         UNSOLICITED + "Request ID: 0\nDamaged Cartridge Ejected.\n",
         {}},
        {"AttentionOutsideTheTable",
         attention("50", "000000000000"),
         "",
         "Unsolicited Attention message (0x51), ERA(50)",
         UNSOLICITED + "Request ID: 0\n",
         {}},
        // The statistics attention makes the watcher ask for the
        // statistics; the manager answers with hour index 7, its identity,
        // 4 drives and 16 mounts an hour.
        {"AttentionStatisticsAsksForTheStatistics",
         attention("7A", "000000000000"),
         "expect 31\n" + ScriptFrames::frame("03FF", "00000021",
                                             "00000000000000000000000000000000000000 03 @ID 00 00 0007 "
                                             "F0F0F6F2F6F1 D4F2F7 D6D9E5 F1F3 F0F0F0F0F0F0F0F1F2F3F4F5 "
                                             "0004 00000000000000000000000000000000000000000000 0010 0000"),
         "Unsolicited Attention message (0x51), ERA(7A)",
         UNSOLICITED + "Request ID: 0\nLibrary Statistics.\n"
                       "   hour index...........7\n"
                       "   machine type.........006261\n"
                       "   model number.........M27\n"
                       "   manufacturer.........ORV\n"
                       "   plant................13\n"
                       "   sequence number......000000012345\n"
                       "   drives...............4\n"
                       "   mounts/hour..........16\n",
         {{38, 0x18}, {47, 0x03}}}, // read subsystem data, statistics
    };
}

class EventTypesScripted : public ::testing::TestWithParam<ScriptedEvent> {
protected:
    void SetUp() override
    {
        if (!NetnsTopology::haveRoot()) {
            GTEST_SKIP() << "network namespaces need root";
        }
        const ScriptedEvent& row = GetParam();
        library.emplace("qevs", ScriptedLibrary::onlineScript() + "waitfile " + dir.file("go") + "\nsend " + FIXED +
                                    row.frame + "\n" + row.answer);
        ASSERT_TRUE(library->ready()) << library->log();
        ASSERT_TRUE(library->qotrd().waitForTrace("Library Manager now ONLINE (0x54)", "lib1", 20s))
            << library->qotrd().traceText("lib1") << library->log();
    }

    TempDir dir;
    std::optional<ScriptedLibrary> library;
};

TEST_P(EventTypesScripted, EventpeekPrintsTheEventThenTheWaitTimesOut)
{
    const ScriptedEvent& row = GetParam();
    QotrdDaemon& qotrd = library->qotrd();
    const std::string out = dir.file("eventpeek.out");
    auto watcher = startEventpeek(qotrd, library->hostNamespace(), out, "lib1", WAIT_SECONDS);
    ASSERT_TRUE(qotrd.waitForTrace("LibEventWait6261 time " + std::to_string(WAIT_SECONDS), "lib1"))
        << qotrd.traceText("lib1");
    std::ofstream(dir.file("go")).put('\n');

    ASSERT_EQ(watcher->wait(30s), std::optional<int>(0)) << readWholeFile(out) << qotrd.traceText("lib1");
    const std::regex expected(TIME_LINE + row.printed + "Wait timed out, no event occured, timeout " +
                              std::to_string(WAIT_SECONDS) + " \\(sec\\)\n");
    const std::string printed = readWholeFile(out);
    EXPECT_TRUE(std::regex_match(printed, expected)) << printed << qotrd.traceText("lib1");
    EXPECT_NE(qotrd.traceText("lib1").find(row.traced), std::string::npos) << qotrd.traceText("lib1");
    ASSERT_TRUE(library->waitForLog("SCRIPT END")) << library->log();
    const std::vector<std::uint8_t> order = library->receivedFrame("31");
    EXPECT_EQ(order.empty(), row.asked.empty()) << library->log();
    for (const auto& [offset, value] : row.asked) {
        ASSERT_GT(order.size(), offset) << library->log();
        EXPECT_EQ(order[offset], value) << "at " << offset << "\n" << library->log();
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, EventTypesScripted, ::testing::ValuesIn(scriptedEvents()),
                         [](const ::testing::TestParamInfo<ScriptedEvent>& info) {
                             return std::string(info.param.name);
                         });

struct EmulatorEvent {
    const char* name;
    std::vector<std::string> steps; // orvclient's steps; @DEV is the first drive
    std::string last;               // the line that ends what eventpeek prints for them
    std::string printed;            // everything eventpeek prints (a regex)
    std::string asked;              // what the server was asked for the order
    const char* task;               // the server request whose task id the event names, or none
};

std::ostream& operator<<(std::ostream& out, const EmulatorEvent& c)
{
    return out << c.name;
}

const std::string MOUNTED = TIME_LINE + DELAYED +
                            "Request ID: [0-9A-F]+\n"
                            "Mount complete\n"
                            "   completion code......Complete - No error.\n"
                            "   operation flags......00\n"
                            "   category.............0100\n"
                            "   operation volser.....JA0001\n"
                            "   vision read volser...JA0001\n";

std::vector<EmulatorEvent> emulatorEvents()
{
    return {
        {"DemountComplete",
         {"mount:@DEV:JA0001:1", "demount:@DEV:JA0001:1"},
         "Demount complete",
         MOUNTED + TIME_LINE + DELAYED +
             "Request ID: [0-9A-F]+\n"
             "Demount complete\n"
             "   completion code......Complete - No error.\n"
             "   operation flags......00\n"
             "   category.............0100\n"
             "   operation volser.....JA0001\n"
             "   vision read volser...JA0001\n",
         "unmount task[\"0x",
         "unmount"},
        {"AuditComplete",
         {"audit:JA0004:1"},
         "Audit complete",
         TIME_LINE + DELAYED +
             "Request ID: [0-9A-F]+\n"
             "Audit complete\n"
             "   audit type...........00\n"
             "   completion code......Complete - No error.\n"
             "   operation flags......00\n"
             "   category.............0200\n"
             "   operation volser.....JA0004\n"
             "   vision read volser...JA0004\n",
         "match[streq(Volume.\"VolumeName\" \"JA0004\")]",
         nullptr},
        // Into the eject category: the emulator sends the eject complete
        // after the order's initial response, without the volume's
        // category.
        {"EjectComplete",
         {"setcat:JA0003:FF10:0"},
         "Eject complete",
         TIME_LINE + DELAYED +
             "Request ID: [0-9A-F]+\n"
             "Eject complete\n"
             "   completion code......Complete - No error.\n"
             "   operation flags......00\n"
             "   category.............0000\n"
             "   operation volser.....JA0003\n"
             "   vision read volser...JA0003\n",
         "match[regex(\"^JA0003\" cartridge.\"cartridgepcl\")] set[cartridge.\"cartridgegroupname\" \"0xff10\"]",
         nullptr},
    };
}

class EventTypesOnTheEmulator : public ::testing::TestWithParam<EmulatorEvent> {
protected:
    void SetUp() override
    {
        if (!NetnsTopology::haveRoot()) {
            GTEST_SKIP() << "network namespaces need root";
        }
        library.emplace("qeve");
        ASSERT_TRUE(library->ready()) << library->qotrd().traceText("LIB1");
    }

    QotrdDaemon& qotrd() { return library->qotrd(); }
    EmulatorPeer& peer() { return library->peer(); }

    TempDir dir;
    std::optional<EmulatorLibrary> library;
};

TEST_P(EventTypesOnTheEmulator, EventpeekPrintsTheCompletionOfTheOrder)
{
    const EmulatorEvent& row = GetParam();
    const ClientRun devices = runOrvclient(qotrd(), peer().hostNamespace(), dir.file("devinfo.out"), {"devinfo"});
    std::smatch device;
    ASSERT_TRUE(std::regex_search(devices.out, device, std::regex("device ([0-9A-F]{8}) "))) << devices.out;
    std::vector<std::string> steps;
    for (const std::string& step : row.steps) {
        steps.push_back(std::regex_replace(step, std::regex("@DEV"), device[1].str()));
    }

    const std::string out = dir.file("eventpeek.out");
    auto watcher = startEventpeek(qotrd(), peer().hostNamespace(), out, "lib1", 60);
    ASSERT_TRUE(qotrd().waitForTrace("LibEventWait6261 time 60", "LIB1")) << qotrd().traceText("LIB1");
    const ClientRun orders = runOrvclient(qotrd(), peer().hostNamespace(), dir.file("client.out"), steps);
    ASSERT_EQ(orders.status, 0) << orders.out << qotrd().traceText("LIB1");
    const auto printed = waitForFileContent(
        out,
        [&](const std::string& text) {
            const auto at = text.find(row.last);
            return at != std::string::npos && text.find("vision read volser", at) != std::string::npos;
        },
        30s);
    ASSERT_TRUE(printed.has_value()) << readWholeFile(out) << qotrd().traceText("LIB1");
    EXPECT_TRUE(std::regex_match(*printed, std::regex(row.printed))) << *printed;
    std::string asked;
    for (const std::string& statement : peer().server().statements()) {
        asked += statement + "\n";
    }
    EXPECT_NE(asked.find(row.asked), std::string::npos) << asked;
    if (row.task == nullptr) {
        return;
    }
    // The completion names the order by its message id, which is the
    // emulator's task id at the server.
    std::smatch task, shown;
    ASSERT_TRUE(std::regex_search(asked, task, std::regex(std::string(row.task) + " task\\[\"0x([0-9a-f]+)\"\\]")))
        << asked;
    ASSERT_TRUE(std::regex_search(*printed, shown, std::regex("Request ID: ([0-9A-F]+)\n" + row.last))) << *printed;
    EXPECT_EQ(std::stoul(shown[1], nullptr, 16), std::stoul(task[1], nullptr, 16)) << asked;
}

INSTANTIATE_TEST_SUITE_P(Orders, EventTypesOnTheEmulator, ::testing::ValuesIn(emulatorEvents()),
                         [](const ::testing::TestParamInfo<EmulatorEvent>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
