// The cancel, the category requests and the statistics query through the
// real binaries: orvclient (liborv) and qotrd in one network namespace,
// zuld6261 on the media-manager server stand-in in the other; and the same
// requests against the scripted library manager, for the answers the
// emulator never gives (orders it does not carry out accepted, a reserve
// list), with the order frames as the manager logged them.
#include "ClientRuns.h"
#include "EmulatorLibrary.h"
#include "QotrdDaemon.h"
#include "ScriptFrames.h"
#include "ScriptedLibrary.h"

#include "FileWait.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The initial response to the order last expected: its error recovery
// action, the modifier and the error codes of bytes 37-41, the volser.
std::string initialResponse(const std::string& era, const std::string& codes = "0000000000",
                            const std::string& volser = "000000000000")
{
    return ScriptFrames::frame("41FF", "00000012", "@ID 000000000000000000000000 " + era + " " + codes + " " + volser);
}

// What orvclient prints for an order whose initial response carried no
// action: the sense as the application sent it.
const std::string NO_SENSE = "sense length 0 bytes " + std::string(64, '0') + "\n";

constexpr std::size_t ORDER_CODE = 38;

std::string hexAt(const std::vector<std::uint8_t>& frame, std::size_t offset, std::size_t n)
{
    std::string text;
    char two[3];
    for (std::size_t k = offset; k < offset + n && k < frame.size(); ++k) {
        std::snprintf(two, sizeof two, "%02X", frame[k]);
        text += two;
    }
    return text;
}

class CategoryRequestsOnTheEmulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!NetnsTopology::haveRoot()) {
            GTEST_SKIP() << "network namespaces need root";
        }
        library.emplace("qcat");
        ASSERT_TRUE(library->ready()) << library->qotrd().traceText("LIB1");
    }

    ClientRun run(const std::vector<std::string>& steps)
    {
        return runOrvclient(library->qotrd(), library->hostNamespace(), dir.file("client.out"), steps);
    }

    QotrdDaemon& qotrd() { return library->qotrd(); }
    EmulatorPeer& peer() { return library->peer(); }

    TempDir dir;
    std::optional<EmulatorLibrary> library;
};

TEST_F(CategoryRequestsOnTheEmulator, SetDeviceCategoryIsCarriedOutByTheEmulator)
{
    const ClientRun list = run({"devlist"});
    std::smatch device;
    ASSERT_TRUE(
        std::regex_search(list.out, device, std::regex("listed ([0-9A-F]{8}) \\S+ \\S+ \\S+ cuid (\\d+) dev (\\d+)")))
        << list.out;
    const ClientRun order = run({"setdevcat:" + device[1].str() + ":81:0100:0200"});
    EXPECT_EQ(order.status, 0) << order.out;
    EXPECT_NE(order.out.find(NO_SENSE + "ioctl_orvatl(setdevcat) = 0 errno 0 cc 0\n"), std::string::npos)
        << order.out << qotrd().traceText("LIB1");
    EXPECT_TRUE(qotrd().waitForTrace("PLF_LSDC, CUID(" + device[2].str() + "), DEV(" + device[3].str() + ")", "LIB1"))
        << qotrd().traceText("LIB1");
    // The emulator reports the order's drive and both categories.
    const auto reported = waitForFileContent(
        peer().dir().file("stdout.txt"),
        [](const std::string& text) { return text.find(" - 0x100:0x200") != std::string::npos; }, 10s);
    ASSERT_TRUE(reported.has_value()) << readWholeFile(peer().dir().file("stdout.txt"));
    EXPECT_NE(reported->find("Drive: " + device[3].str() + " - 0x100:0x200"), std::string::npos) << *reported;
}

TEST_F(CategoryRequestsOnTheEmulator, SetDeviceCategoryOfAnUnknownDriveIsRefusedUnsent)
{
    const ClientRun order = run({"setdevcat:7777:81:0100:0200"});
    EXPECT_EQ(order.status, 1) << order.out;
    EXPECT_NE(order.out.find(NO_SENSE + "ioctl_orvatl(setdevcat) = -1 errno 5 cc 35\n"), std::string::npos)
        << order.out;
    EXPECT_TRUE(qotrd().waitForTrace("SetDeviceCat6261 failed: Device Not in Library", "LIB1"))
        << qotrd().traceText("LIB1");
    EXPECT_EQ(qotrd().traceText("LIB1").find("PLF_LSDC"), std::string::npos) << qotrd().traceText("LIB1");
}

struct RefusedOrder {
    const char* step;
    std::string printed; // what orvclient prints for it
    const char* built;   // the daemon's trace line of the order it sent
};

// The emulator answers an order it does not carry out with error recovery
// action 0x29 in its initial response: each request fails with cc 38 and
// the 32-byte sense of that action (a reserve without its list): the
// action, 0x23, a blank volser (EBCDIC), the emulator's code level 41 and
// its default library sequence number 2 from the init response.
const std::string REFUSED = "sense length 32 bytes 0000002900000023000000000040000000000029000000020000000000000000\n";

TEST_F(CategoryRequestsOnTheEmulator, OrdersTheEmulatorDoesNotCarryOutFailWithTheirSense)
{
    const std::vector<RefusedOrder> orders = {
        {"cancel:00000123:2", REFUSED + "ioctl_orvatl(cancel) = -1 errno 5 cc 38\n",
         "PLF_CANCEL, CUID(1), DEV(0), TYPE(00000002) Cancel ID(00000123)"},
        {"releasecat:0100:TOKEN001", REFUSED + "ioctl_orvatl(releasecat) = -1 errno 5 cc 38\n",
         "PLF_PRSD RELEASE CATEGORY, CUID(1), DEV(0), CAT(0100), TOK(TOKEN001)"},
        {"reservecat:01:0200",
         REFUSED + "reserve list sequence 000000 token \nioctl_orvatl(reservecat) = -1 errno 5 cc 38\n",
         "PLF_PRSD RESERVE CATEGORY, CUID(1), DEV(0), CAT(0200), TOK(HOSTA   )"},
        {"setcatattr:03:0300:SCRATCH", REFUSED + "ioctl_orvatl(setcatattr) = -1 errno 5 cc 38\n",
         "PLF_PRSD SET CATEGORY ATTR, CUID(1), DEV(0), CAT(0300), NAME(   SCRATCH)"},
    };
    std::vector<std::string> steps;
    for (const RefusedOrder& order : orders) {
        steps.push_back(order.step);
    }
    const ClientRun run = this->run(steps);
    EXPECT_EQ(run.status, 1) << run.out;
    const std::string trace = qotrd().traceText("LIB1");
    std::size_t at = 0;
    for (const RefusedOrder& order : orders) {
        SCOPED_TRACE(order.step);
        at = run.out.find(order.printed, at);
        EXPECT_NE(at, std::string::npos) << run.out;
        EXPECT_NE(trace.find(order.built), std::string::npos) << trace;
    }
    EXPECT_NE(trace.find("INITIAL RESPONSE (0x41), ERA(29)"), std::string::npos) << trace;
}

TEST_F(CategoryRequestsOnTheEmulator, StatisticsQueryBringsTheEmulatorsStatistics)
{
    const ClientRun run = this->run({"statistics", "statistics"});
    EXPECT_EQ(run.status, 0) << run.out;
    // The emulator counts its reports by the hour index and names its
    // default library sequence number 2; every counter is 0, so none is
    // printed.
    const std::regex answered("statistics type 3 hour (\\d+) machine 006261 model M27 maker ORV plant 13 "
                              "sequence [ ]{11}2\nioctl_orvatl\\(statistics\\) = 0 errno 0 cc 0\n");
    std::smatch first;
    ASSERT_TRUE(std::regex_search(run.out, first, answered)) << run.out << qotrd().traceText("LIB1");
    const std::string rest = first.suffix();
    std::smatch second;
    ASSERT_TRUE(std::regex_search(rest, second, answered)) << run.out;
    EXPECT_EQ(std::stoul(second[1]), std::stoul(first[1]) + 1) << run.out;
    EXPECT_EQ(run.out.find("counter"), std::string::npos) << run.out;
    EXPECT_NE(qotrd().traceText("LIB1").find("Library statistical data (0x03)"), std::string::npos);
}

struct ScriptedCase {
    const char* name;
    std::string step;
    std::string answer;                                       // script lines after the order; empty: none sent
    std::string printed;                                      // what orvclient prints for the call
    std::vector<std::pair<std::size_t, std::string>> orderAt; // frame offset and bytes of the order sent
    std::string traced;                                       // a line the library's trace must hold
};

std::ostream& operator<<(std::ostream& out, const ScriptedCase& c)
{
    return out << c.name;
}

const std::string TOKEN001 = "E3D6D2C5D5F0F0F1"; // "TOKEN001"

// A reserve-category list answering the order last received: the
// library sequence number 000123, the token, more bytes of the list.
std::string reserveList()
{
    return ScriptFrames::frame("09FF", "00000013",
                               "00000000000000000000000000000000000000 09 @ID 00 000123 " + TOKEN001 + " 0102030405");
}

std::vector<ScriptedCase> scriptedCases()
{
    return {
        {"CancelIsAnsweredAtItsInitialResponse",
         "cancel:00000123:2",
         initialResponse("00"),
         NO_SENSE + "ioctl_orvatl(cancel) = 0 errno 0 cc 0\n",
         {{ORDER_CODE, "07"}, {42, "00000123"}, {47, "02"}},
         ""},
        {"CancelOfAnotherTypeIsRefusedUnsent",
         "cancel:00000123:1",
         "",
         NO_SENSE + "ioctl_orvatl(cancel) = -1 errno 5 cc 44\n",
         {},
         "LibraryCancel6261 failed: Invalid Cancel type, 1"},
        {"ReleaseCategorySendsTheTokenGiven",
         "releasecat:0100:TOKEN001",
         initialResponse("00"),
         NO_SENSE + "ioctl_orvatl(releasecat) = 0 errno 0 cc 0\n",
         {{ORDER_CODE, "0D"}, {41, TOKEN001}, {49, "00"}, {50, "0100"}, {52, "0000"}},
         ""},
        {"ReleaseCategoryWithoutTokenSendsTheLibrarysIdentifier",
         "releasecat:0100",
         initialResponse("00"),
         NO_SENSE + "ioctl_orvatl(releasecat) = 0 errno 0 cc 0\n",
         {{ORDER_CODE, "0D"}, {41, "C8D6E2E3C1404040"}, {50, "0100"}},
         ""},
        // A reserve list answers no release: the release waits for its
        // initial response.
        {"ReleaseCategoryIsNotAnsweredByAReserveList",
         "releasecat:0100:TOKEN001",
         reserveList() + initialResponse("00"),
         NO_SENSE + "ioctl_orvatl(releasecat) = 0 errno 0 cc 0\n",
         {{ORDER_CODE, "0D"}},
         "message type 09 does not answer a request of op 13: dropped"},
        // The reserve list reply answers it: the sequence number and the
        // token (converted) lead the list.
        {"ReserveCategoryIsAnsweredWithTheReserveList",
         "reservecat:01:0200:TOKEN001",
         reserveList(),
         NO_SENSE + "reserve list sequence 000123 token TOKEN001\n"
                    "ioctl_orvatl(reservecat) = 0 errno 0 cc 0\n",
         {{ORDER_CODE, "0E"}, {41, TOKEN001}, {49, "01"}, {50, "0200"}},
         ""},
        {"SetCategoryAttributeSendsTheNameInEbcdic",
         "setcatattr:03:0300:SCRATCH",
         initialResponse("00"),
         NO_SENSE + "ioctl_orvatl(setcatattr) = 0 errno 0 cc 0\n",
         {{ORDER_CODE, "0F"}, {41, "03"}, {42, "0300"}, {44, "E2C3D9C1E3C3C8000000"}},
         ""},
        {"InitialResponseWithAnActionFailsTheOrderWithItsSense",
         "setcatattr:03:0300:SCRATCH",
         initialResponse("6B", "0511223344", "E2C3D9F0F0F1"),
         // The action, 0x23, the modifier and codes, the volser (EBCDIC),
         // then the code level and sequence number the init did not give.
         "sense length 32 bytes 0000006B000000230511223344E2C3D9F0F0F1" + std::string(26, '0') +
             "\n"
             "ioctl_orvatl(setcatattr) = -1 errno 5 cc 38\n",
         {{ORDER_CODE, "0F"}},
         ""},
    };
}

class CategoryRequestsScripted : public ::testing::TestWithParam<ScriptedCase> {
protected:
    void SetUp() override
    {
        if (!NetnsTopology::haveRoot()) {
            GTEST_SKIP() << "network namespaces need root";
        }
        const ScriptedCase& row = GetParam();
        library.emplace("qcats",
                        ScriptedLibrary::onlineScript() + (row.answer.empty() ? "" : "expect 31\n" + row.answer));
        ASSERT_TRUE(library->ready()) << library->log();
        ASSERT_TRUE(library->qotrd().waitForTrace("Library Manager now ONLINE (0x54)", "lib1", 20s))
            << library->qotrd().traceText("lib1") << library->log();
    }

    TempDir dir;
    std::optional<ScriptedLibrary> library;
};

TEST_P(CategoryRequestsScripted, ManagerGetsTheOrderAndTheApplicationItsAnswer)
{
    const ScriptedCase& row = GetParam();
    const ClientRun run = runOrvclient(library->qotrd(), library->hostNamespace(), dir.file("client.out"), {row.step});
    EXPECT_NE(run.out.find(row.printed), std::string::npos) << run.out << library->qotrd().traceText("lib1");
    EXPECT_EQ(run.status, row.printed.find(" cc 0\n") != std::string::npos ? 0 : 1) << run.out;
    if (!row.traced.empty()) {
        EXPECT_NE(library->qotrd().traceText("lib1").find(row.traced), std::string::npos)
            << library->qotrd().traceText("lib1");
    }
    if (row.answer.empty()) {
        EXPECT_EQ(library->log().find("RECV type=31"), std::string::npos) << library->log();
        return;
    }
    ASSERT_TRUE(library->waitForLog("SCRIPT END")) << library->log();
    const std::vector<std::uint8_t> order = library->receivedFrame("31");
    ASSERT_FALSE(order.empty()) << library->log();
    for (const auto& [offset, bytes] : row.orderAt) {
        EXPECT_EQ(hexAt(order, offset, bytes.size() / 2), bytes) << "at " << offset << "\n" << library->log();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CategoryRequestsScripted, ::testing::ValuesIn(scriptedCases()),
                         [](const ::testing::TestParamInfo<ScriptedCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
