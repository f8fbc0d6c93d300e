// A passthru through the real binaries: an application's own library
// message, framed by qotrd and sent outside the library's queue. Answered
// by the real zuld6261, the reply reaches the application as the emulator
// sent it (a status reply, an unknown order's initial response, a mount's
// completion). A scripted library manager leaves it unanswered (it times
// out with 48 while the daemon serves others) or answers a query about the
// command in flight (only the passthru ends). A message that does not fit
// the record, or a query no reply could be matched to, is refused at once.
#include "ClientRuns.h"
#include "EmulatorLibrary.h"
#include "LmScriptPeer.h"
#include "QotrdDaemon.h"
#include "ScriptFrames.h"

#include "ChildProcess.h"
#include "FileWait.h"
#include "NetnsTopology.h"
#include "TempDir.h"

#include "DaemonState.h"
#include "MessageHeader.h"
#include "PlfOrderBuilders.h"
#include "orvatl.h"

#include "InitialResponse41.h"
#include "LmFrame.h"
#include "LmTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Bytes = LmTestHost::Frame;

// The message offsets a passthru carries count from the frame's type byte.
constexpr std::size_t AT_TYPE = LmFrame::TYPE;
// Frame bytes before the type byte that the daemon adds: count, header
// byte, origin, destination and nine bytes of format, pages and reserve.
constexpr std::size_t FRAMING = LmFrame::TYPE;
// What a frame's count covers beyond the message.
constexpr std::size_t COUNT_BEYOND_MESSAGE = LmFrame::TYPE - LmFrame::HEADER;
constexpr std::uint32_t PASSTHRU_ID_BIT = 0x800000;
constexpr std::uint8_t QUERY_MID = 0x38;
constexpr std::uint8_t QUERY_REPLY = 0x48;
constexpr std::size_t QUERIED_ID = 24;
// No order of that number is known to the emulator: it answers at once.
constexpr std::uint8_t UNKNOWN_ORDER = 0x07;
constexpr std::uint8_t CHANNEL_ADAPTER = 0x05;
constexpr std::uint8_t CUID = 0x01;
constexpr std::uint8_t ERA_NOT_SUPPORTED = 0x29;

std::string hexOf(const Bytes& bytes)
{
    return LmTestHost::hex(bytes);
}

Bytes bytesOf(const std::string& hex)
{
    Bytes bytes;
    EXPECT_TRUE(LmTestHost::parseHex(hex, bytes)) << hex;
    return bytes;
}

std::uint32_t bigEndian32(const Bytes& bytes, std::size_t at)
{
    return LmFrame::readBigEndian(bytes.data() + at, 4);
}

// A message from its type byte on, laid out at its frame offsets.
Bytes zeroedMessage(std::size_t frameEnd)
{
    return Bytes(frameEnd - AT_TYPE, 0);
}

Bytes queryOf(std::uint32_t askedId)
{
    Bytes query = zeroedMessage(QUERIED_ID + 4);
    query[LmFrame::TYPE - AT_TYPE] = QUERY_MID;
    LmFrame::writeBigEndian(query.data() + QUERIED_ID - AT_TYPE, 4, askedId);
    return query;
}

Bytes unknownOrder()
{
    Bytes order = zeroedMessage(LmFrame::OrderRequest::FRAME_SIZE);
    order[LmFrame::TYPE - AT_TYPE] = LmFrame::OrderRequest::TYPE;
    order[LmFrame::OrderRequest::CHANNEL_ADAPTER - AT_TYPE] = CHANNEL_ADAPTER;
    order[LmFrame::OrderRequest::ORDER_BLOCK + LmFrame::OrderBlock::ORDER - AT_TYPE] = UNKNOWN_ORDER;
    return order;
}

// The mount order of volser for drive dev of control unit cuid, as the
// daemon builds it for its own mounts, from its type byte on.
Bytes mountOrder(const std::string& root, const std::string& volser, std::uint8_t cuid, std::uint8_t dev)
{
    // The builder traces into the library's ring files there.
    for (const char* folder : {"/var", "/var/log"}) {
        mkdir((root + folder).c_str(), 0755);
    }
    DaemonState state{DaemonOptions{}, DaemonPaths::under(root)};
    Library library{};
    std::strcpy(library.name, "lib1");
    UserCommand command{};
    command.cuid = cuid;
    command.dev = dev;
    MountArg record{};
    std::memcpy(record.volser, volser.data(), sizeof record.volser);
    command.record = reinterpret_cast<std::uint8_t*>(&record);
    BuildMount(state, library, command);
    const std::uint8_t* frame = command.frame + FRAME_OFFSET;
    return Bytes(frame + AT_TYPE, frame + FrameNumBytes(command) + LmFrame::NUM_BYTES_SIZE);
}

std::string stepOf(const Bytes& message, unsigned minutes, int claimedLength = -1)
{
    std::string step = "passthru:" + std::to_string(CUID) + ":" + std::to_string(minutes) + ":0:" + hexOf(message);
    if (claimedLength >= 0) {
        step += ":" + std::to_string(claimedLength);
    }
    return step;
}

// What orvclient printed for one passthru step.
struct Passthru {
    bool printed = false;
    int rc = 0;
    int error = 0;
    unsigned cc = 0;
    Bytes reply;
    Bytes sense;
};

Passthru passthruOf(const std::string& out)
{
    Passthru result;
    std::smatch match;
    const std::regex printed("reply (\\d+) ?([0-9A-F]*)\nsense length (\\d+) bytes ([0-9A-F]{64})\n"
                             "passthru = (-?\\d+) errno (\\d+) cc (\\d+)\n");
    if (std::regex_search(out, match, printed)) {
        result.printed = true;
        result.reply = bytesOf(match[2]);
        // All 32 sense bytes are printed; the length says how many count.
        result.sense = bytesOf(match[4]);
        result.sense.resize(std::min<std::size_t>(result.sense.size(), std::stoul(match[3])));
        result.rc = std::stoi(match[5]);
        result.error = std::stoi(match[6]);
        result.cc = static_cast<unsigned>(std::stoul(match[7]));
        EXPECT_EQ(result.reply.size(), std::stoul(match[1])) << out;
    }
    return result;
}

// Every frame the daemon dumped under a tag, from its count on, in trace
// order. Lines of a sender child may stand between a dump's lines.
std::vector<Bytes> dumpedFrames(const std::string& trace, const std::string& tag)
{
    std::vector<Bytes> frames;
    const std::regex dumpLine("([0-9A-F]{4}) \\[([0-9A-F ]{39})\\] \\[");
    std::istringstream lines(trace);
    std::string line;
    bool collecting = false;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, dumpLine)) {
            continue;
        }
        const unsigned long offset = std::stoul(match[1], nullptr, 16);
        const std::string hex = match[2];
        if (offset == 0) {
            collecting = line.find(tag + " 0000 [") != std::string::npos;
            if (collecting) {
                frames.push_back(bytesOf(hex));
            }
        } else if (collecting && frames.back().size() == offset) {
            const Bytes more = bytesOf(hex);
            frames.back().insert(frames.back().end(), more.begin(), more.end());
        }
    }
    return frames;
}

// The id the daemon gave the passthru, from its trace; 0 when none.
std::uint32_t passthruIdOf(const std::string& trace)
{
    std::smatch match;
    if (!std::regex_search(trace, match, std::regex("HID\\(([0-9A-F]{8})\\) Sending passthru command, timer"))) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::stoul(match[1], nullptr, 16));
}

class QotrdPassthruE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!NetnsTopology::haveRoot()) {
            GTEST_SKIP() << "network namespaces need root";
        }
        library.emplace("qpass");
        ASSERT_TRUE(library->ready()) << trace();
    }

    ClientRun run(const std::vector<std::string>& steps)
    {
        return runOrvclient(library->qotrd(), library->hostNamespace(), dir.file("client.out"), steps);
    }

    std::string trace() { return library->qotrd().traceText("LIB1"); }

    // The frame the daemon received from the library whose type is `type`.
    std::optional<Bytes> received(std::uint8_t type)
    {
        for (const Bytes& frame : dumpedFrames(trace(), "(INLIB) ")) {
            if (frame.size() > LmFrame::TYPE && frame[LmFrame::TYPE] == type) {
                return frame;
            }
        }
        return std::nullopt;
    }

    TempDir dir;
    std::optional<EmulatorLibrary> library;
};

// A message-id status query of an id the library never gave: the emulator
// answers with a status reply, and the application gets it byte for byte
// from its type byte on, with cc 0.
TEST_F(QotrdPassthruE2E, StatusQueryReplyReachesTheApplicationAsTheEmulatorSentIt)
{
    constexpr std::uint32_t ASKED = 0x00ABCDEF;
    const Bytes query = queryOf(ASKED);
    const auto [out, status] = run({stepOf(query, 1), "close"});
    EXPECT_EQ(status, 0) << out << trace();
    const Passthru answer = passthruOf(out);
    ASSERT_TRUE(answer.printed) << out;
    EXPECT_EQ(answer.rc, 0) << out;
    EXPECT_EQ(answer.cc, 0u) << out;

    const std::string traced = trace();
    const auto frame = received(QUERY_REPLY);
    ASSERT_TRUE(frame.has_value()) << traced;
    const std::size_t count = LmFrame::readBigEndian(frame->data(), LmFrame::NUM_BYTES_SIZE);
    ASSERT_EQ(frame->size(), count + LmFrame::NUM_BYTES_SIZE) << hexOf(*frame);
    const Bytes sent(frame->begin() + FRAMING, frame->end());
    EXPECT_EQ(hexOf(answer.reply), hexOf(sent));
    EXPECT_EQ(answer.reply.size(), count - COUNT_BEYOND_MESSAGE);
    ASSERT_GT(answer.reply.size(), QUERIED_ID - AT_TYPE + 4);
    EXPECT_EQ(answer.reply[0], QUERY_REPLY);
    // The emulator answered the question asked.
    EXPECT_EQ(bigEndian32(answer.reply, QUERIED_ID - AT_TYPE), ASKED) << hexOf(answer.reply);

    // The daemon framed the message: its count from the message's length,
    // the header byte and this host's id before it, a fresh passthru id in
    // it; the emulator read the asked id from it.
    const std::uint32_t id = passthruIdOf(traced);
    EXPECT_NE(id & PASSTHRU_ID_BIT, 0u) << traced;
    bool framed = false;
    for (const Bytes& sentFrame : dumpedFrames(traced, "(OUTLIB)")) {
        if (sentFrame.size() == query.size() + FRAMING && sentFrame[LmFrame::TYPE] == QUERY_MID) {
            framed = true;
            EXPECT_EQ(LmFrame::readBigEndian(sentFrame.data(), LmFrame::NUM_BYTES_SIZE),
                      query.size() + COUNT_BEYOND_MESSAGE);
            EXPECT_EQ(sentFrame[LmFrame::HEADER], LmFrame::HEADER_BYTE);
            EXPECT_EQ(sentFrame[LmFrame::DESTINATION], CUID);
            EXPECT_EQ(bigEndian32(sentFrame, LmFrame::MESSAGE_ID), id);
            EXPECT_EQ(bigEndian32(sentFrame, QUERIED_ID), ASKED);
        }
    }
    EXPECT_TRUE(framed) << traced;
    EXPECT_NE(readWholeFile(library->peer().dir().file("trace.log")).find("0xabcdef"), std::string::npos)
        << readWholeFile(library->peer().dir().file("trace.log"));
}

// An order the emulator does not know is refused in its initial response:
// the passthru ends there with the whole response as its reply, the sense
// record of its error code and cc 38. The reply is the frame the emulator
// builds for such an order, for this passthru's id.
TEST_F(QotrdPassthruE2E, UnknownOrderEndsWithTheInitialResponseAndItsSense)
{
    const auto [out, status] = run({stepOf(unknownOrder(), 1)});
    EXPECT_EQ(status, 1) << out;
    const Passthru answer = passthruOf(out);
    ASSERT_TRUE(answer.printed) << out;
    EXPECT_EQ(answer.rc, -1) << out;
    EXPECT_EQ(answer.error, EIO) << out;
    EXPECT_EQ(answer.cc, 38u) << out << trace();
    const std::uint32_t id = passthruIdOf(trace());
    ASSERT_NE(id & PASSTHRU_ID_BIT, 0u) << trace();
    ASSERT_EQ(answer.reply.size(), InitialResponse41::NUM_BYTES - COUNT_BEYOND_MESSAGE) << out;

    InitialResponse41 expected;
    expected.setMessageId(bigEndian32(answer.reply, LmFrame::MESSAGE_ID - AT_TYPE)); // the emulator's own id
    expected.setPLFMessageId(id);
    expected.setChannelAdapter(CHANNEL_ADAPTER);
    const char unknownVolser[InitialResponse41::VOLSER_SIZE] = {0x20, 0, 0, 0, 0, 0};
    expected.setVolser(unknownVolser);
    expected.setERACode(ERA_NOT_SUPPORTED);
    expected.execute();
    const byte* built = expected.getDataBuffer();
    EXPECT_EQ(hexOf(answer.reply),
              hexOf(Bytes(built + AT_TYPE, built + InitialResponse41::NUM_BYTES + LmFrame::NUM_BYTES_SIZE)));
    const auto frame = received(InitialResponse41::TYPE);
    ASSERT_TRUE(frame.has_value()) << trace();
    EXPECT_EQ(hexOf(answer.reply), hexOf(Bytes(frame->begin() + FRAMING, frame->end())));

    ASSERT_EQ(answer.sense.size(), 32u) << out;
    EXPECT_EQ(answer.sense[3], ERA_NOT_SUPPORTED);
    EXPECT_EQ(answer.sense[7], 0x23);
    EXPECT_EQ(hexOf(Bytes(answer.sense.begin() + 13, answer.sense.begin() + 19)),
              hexOf(Bytes(answer.reply.begin() + InitialResponse41::VOLSER - AT_TYPE,
                          answer.reply.begin() + InitialResponse41::VOLSER - AT_TYPE + 6)));
}

// The id of the first attachment page request, the one after the last
// message id the init response gives (0x100).
constexpr std::uint32_t PAGE_REQUEST_ID = 0x101;

// A mount order has no answer at its initial response: the passthru waits
// for the mount-complete message and gets that whole message, the id it
// carries being the passthru's.
TEST_F(QotrdPassthruE2E, MountOrderIsAnsweredWithItsCompletion)
{
    const auto [listed, listing] = run({"devlist"});
    std::smatch device;
    ASSERT_TRUE(std::regex_search(listed, device, std::regex("cuid (\\d+) dev (\\d+) "))) << listed;
    const Bytes mount = mountOrder(dir.path(), "JA0001", static_cast<std::uint8_t>(std::stoul(device[1])),
                                   static_cast<std::uint8_t>(std::stoul(device[2])));
    const auto [out, status] = run({stepOf(mount, 1)});
    EXPECT_EQ(status, 0) << out << trace();
    const Passthru answer = passthruOf(out);
    ASSERT_TRUE(answer.printed) << out;
    EXPECT_EQ(answer.cc, 0u) << out;
    const std::string traced = trace();
    EXPECT_NE(traced.find("INITIAL RESPONSE (0x41), ERA(00)"), std::string::npos) << traced;
    ASSERT_GE(answer.reply.size(), LmFrame::Completion::REQUEST_MESSAGE_ID + 4 - AT_TYPE) << out;
    EXPECT_EQ(answer.reply[0], LmFrame::Completion::MOUNT_COMPLETE) << out;
    EXPECT_EQ(bigEndian32(answer.reply, LmFrame::Completion::REQUEST_MESSAGE_ID - AT_TYPE), passthruIdOf(traced))
        << out << traced;
    const auto frame = received(LmFrame::Completion::MOUNT_COMPLETE);
    ASSERT_TRUE(frame.has_value()) << traced;
    EXPECT_EQ(hexOf(answer.reply), hexOf(Bytes(frame->begin() + FRAMING, frame->end())));
    (void)listing;
}

// A scripted library manager that answers the init request and goes
// online, leaving the daemon's attachment page request unanswered (in
// flight under the library's lock); then it plays `tail` and keeps silent,
// logging what it receives.
class QotrdPassthruSilentE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!NetnsTopology::haveRoot()) {
            GTEST_SKIP() << "network namespaces need root";
        }
        topology.emplace("qpsil", 2);
    }

    void start(const std::string& tail = "")
    {
        manager.emplace("expect 80\n" + ScriptFrames::initResponse("00000001") + "expect 82\n" +
                            ScriptFrames::online("00000002") + tail,
                        dir.path(), topology->name(0), topology->address(1));
        ASSERT_TRUE(manager->listening(10s)) << manager->errors();
        qotrd.define("lib1 " + topology->address(0) + " HOSTA\n");
        ASSERT_EQ(qotrd.launch({}, {}, topology->name(1)), 0);
        ASSERT_GT(qotrd.waitForPid(), 0);
        ASSERT_TRUE(qotrd.waitForTrace("Library Manager now ONLINE (0x54)", "lib1", 30s)) << qotrd.traceText("lib1");
    }

    std::unique_ptr<ChildProcess> client(const std::vector<std::string>& steps, const std::string& name)
    {
        return startOrvclient(qotrd, topology->name(1), dir.file(name), steps);
    }

    // The nth frame (from 1) of that type the manager received, count
    // first, once it came within bound.
    std::optional<Bytes> receivedFrame(std::uint8_t type, std::chrono::milliseconds bound, int nth = 1) const
    {
        char wanted[3];
        std::snprintf(wanted, sizeof wanted, "%02X", type);
        std::optional<Bytes> found;
        waitForCondition(
            dir.path(),
            [&] {
                int seen = 0;
                for (const LmScriptPeer::Received& frame : LmScriptPeer::frames(manager->log())) {
                    if (frame.type == wanted && ++seen == nth) {
                        found = bytesOf(frame.bytes);
                        return true;
                    }
                }
                return false;
            },
            bound);
        return found;
    }

    TempDir dir;
    std::optional<NetnsTopology> topology;
    QotrdDaemon qotrd;
    std::optional<LmScriptPeer> manager;
};

// The manager never answers: the passthru's own time-out (one minute) ends
// it with 48; meanwhile and afterwards the daemon answers other clients.
TEST_F(QotrdPassthruSilentE2E, UnansweredPassthruTimesOutWith48AfterItsMinute)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const Bytes query = queryOf(0x00000042);
    const auto started = std::chrono::steady_clock::now();
    auto waiting = client({stepOf(query, 1)}, "passthru.out");
    const auto sent = receivedFrame(QUERY_MID, 20s);
    ASSERT_TRUE(sent.has_value()) << manager->log() << qotrd.traceText("lib1");

    // On the wire: the count from the message's length, the header byte,
    // this host's id, the destination, nine zero bytes, then the message
    // with the daemon's passthru id in its id bytes.
    const std::uint32_t id = passthruIdOf(qotrd.traceText("lib1"));
    ASSERT_NE(id & PASSTHRU_ID_BIT, 0u) << qotrd.traceText("lib1");
    Bytes wire(FRAMING, 0);
    LmFrame::writeBigEndian(wire.data(), LmFrame::NUM_BYTES_SIZE,
                            static_cast<std::uint32_t>(query.size() + COUNT_BEYOND_MESSAGE));
    wire[LmFrame::HEADER] = LmFrame::HEADER_BYTE;
    wire[LmFrame::ORIGIN] = 0x01;
    wire[LmFrame::DESTINATION] = CUID;
    wire.insert(wire.end(), query.begin(), query.end());
    LmFrame::writeBigEndian(wire.data() + LmFrame::MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE, id);
    EXPECT_EQ(hexOf(*sent), hexOf(wire));

    // Served while the passthru waits.
    auto other = client({"addrlist", "close"}, "during.out");
    EXPECT_EQ(other->wait(20s), 0) << readWholeFile(dir.file("during.out"));
    EXPECT_NE(readWholeFile(dir.file("during.out")).find("state 2"), std::string::npos);
    EXPECT_TRUE(waiting->running());

    const auto status = waiting->wait(120s);
    const auto waited = std::chrono::steady_clock::now() - started;
    const std::string out = readWholeFile(dir.file("passthru.out"));
    EXPECT_EQ(status, 1) << out;
    const Passthru answer = passthruOf(out);
    ASSERT_TRUE(answer.printed) << out;
    EXPECT_EQ(answer.rc, -1);
    EXPECT_EQ(answer.error, EIO);
    EXPECT_EQ(answer.cc, 48u) << out << qotrd.traceText("lib1");
    EXPECT_TRUE(answer.reply.empty()) << out;
    // The time-out counts whole seconds from the send.
    EXPECT_GE(waited, 59s);
    char traced[64];
    std::snprintf(traced, sizeof traced, "HID(%08X) Passthru command timeout, timer id", static_cast<unsigned>(id));
    EXPECT_TRUE(qotrd.waitForTrace(traced, "lib1", 5s)) << qotrd.traceText("lib1");

    // And served after it: the next passthru goes out as well.
    auto after = client({"addrlist", stepOf(queryOf(0x43), 1)}, "after.out");
    EXPECT_TRUE(receivedFrame(QUERY_MID, 20s, 2).has_value()) << manager->log();
    EXPECT_NE(readWholeFile(dir.file("after.out")).find("state 2"), std::string::npos);
    EXPECT_TRUE(qotrd.running());
}

// A passthru asks about the page request in flight; the manager's status
// reply answers the passthru alone: the page request keeps the library's
// lock and its response timer.
TEST_F(QotrdPassthruSilentE2E, StatusReplyAboutTheCommandInFlightAnswersOnlyThePassthru)
{
    char askedId[9];
    std::snprintf(askedId, sizeof askedId, "%08X", static_cast<unsigned>(PAGE_REQUEST_ID));
    // Format 2, status 3 (running) at offset 29; zero up to the reply's
    // fixed length.
    ASSERT_NO_FATAL_FAILURE(start(
        "expect 38\n" + ScriptFrames::frame("48FF", "00000003",
                                            std::string("0000 02 00 ") + askedId + " 00 03 " + std::string(36, '0'))));
    auto asking = client({stepOf(queryOf(PAGE_REQUEST_ID), 1)}, "passthru.out");
    ASSERT_EQ(asking->wait(20s), 0) << readWholeFile(dir.file("passthru.out")) << qotrd.traceText("lib1");
    const Passthru answer = passthruOf(readWholeFile(dir.file("passthru.out")));
    ASSERT_TRUE(answer.printed);
    EXPECT_EQ(answer.cc, 0u);
    ASSERT_GT(answer.reply.size(), QUERIED_ID - AT_TYPE + 4);
    EXPECT_EQ(answer.reply[0], QUERY_REPLY);
    EXPECT_EQ(bigEndian32(answer.reply, QUERIED_ID - AT_TYPE), PAGE_REQUEST_ID);

    const std::string trace = qotrd.traceText("lib1");
    const std::size_t reply = trace.find("LID(00000003)");
    ASSERT_NE(reply, std::string::npos) << trace;
    // Matched to no queued command, and nothing unlocked.
    EXPECT_NE(trace.find("HID(DEADBEEF) LID(00000003) QID(DEADBEEF)"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Status Received, stopping timer", reply), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Unlocking library", reply), std::string::npos) << trace;
    EXPECT_TRUE(qotrd.running());
}

// The manager is gone: the passthru's sender finds no one at any address
// and the passthru ends with 38 at once, its timer stopped; the daemon
// goes on serving.
TEST_F(QotrdPassthruSilentE2E, PassthruThatCannotBeSentEndsWith38)
{
    ASSERT_NO_FATAL_FAILURE(start());
    manager.reset();
    auto sender = client({stepOf(queryOf(0x44), 1), "addrlist"}, "passthru.out");
    ASSERT_EQ(sender->wait(20s), 1) << readWholeFile(dir.file("passthru.out"));
    const std::string out = readWholeFile(dir.file("passthru.out"));
    const Passthru answer = passthruOf(out);
    ASSERT_TRUE(answer.printed) << out;
    EXPECT_EQ(answer.error, EIO);
    EXPECT_EQ(answer.cc, 38u) << out << qotrd.traceText("lib1");
    EXPECT_NE(out.find("ioctl_orvatl(addrlist) = 0"), std::string::npos) << out;
    const std::string trace = qotrd.traceText("lib1");
    std::smatch timer;
    ASSERT_TRUE(std::regex_search(trace, timer, std::regex("Sending passthru command, timer (\\d+),"))) << trace;
    EXPECT_NE(trace.find("ERROR Sending passthru command to lib1: "), std::string::npos) << trace;
    EXPECT_NE(trace.find("Stopping timer " + timer[1].str()), std::string::npos) << trace;
    EXPECT_TRUE(qotrd.running());
}

struct Refusal {
    const char* name;
    Bytes message;
    int claimedLength;  // -1: the message's own length
    std::string traced; // the refusal's trace line; empty: the message is sent
};

std::ostream& operator<<(std::ostream& out, const Refusal& r)
{
    return out << r.name;
}

std::vector<Refusal> refusals()
{
    // Type, drive and the four id bytes.
    const Bytes shortest = {LmFrame::OrderRequest::TYPE, 0, 0, 0, 0, 0};
    Bytes longest(513, 0);
    longest[0] = LmFrame::OrderRequest::TYPE;
    const std::string outside = "PassthruCommand failed: message length ";
    const std::string unanswerable = "PassthruCommand failed: status query of id ";
    return {
        {"EmptyMessageHasNothingToFrame", {}, -1, outside + "0 outside"},
        {"MessageWithoutItsWholeIdIsRefused", Bytes(shortest.begin(), shortest.begin() + 5), -1, outside + "5 outside"},
        {"TypeDriveAndIdAreEnough", shortest, -1, ""},
        {"WholeMessageFieldIsSent", longest, -1, ""},
        {"LengthBeyondTheMessageFieldIsRefused", longest, 514, outside + "514 outside"},
        {"LargestLengthIsRefused", longest, 65535, outside + "65535 outside"},
        {"StatusQueryOfIdZeroCannotBeAnswered", queryOf(0), -1, unanswerable + "00000000 cannot be answered"},
        {"StatusQueryOfThePlaceholderCannotBeAnswered", queryOf(0xDEADBEEF), -1,
         unanswerable + "DEADBEEF cannot be answered"},
    };
}

class QotrdPassthruLengthE2E : public QotrdPassthruSilentE2E, public ::testing::WithParamInterface<Refusal> {};

TEST_P(QotrdPassthruLengthE2E, MessageIsCheckedBeforeItIsFramed)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const Refusal& row = GetParam();
    const std::size_t length =
        row.claimedLength >= 0 ? static_cast<std::size_t>(row.claimedLength) : row.message.size();
    auto sender = client({stepOf(row.message, 1, row.claimedLength)}, "passthru.out");
    if (!row.traced.empty()) {
        ASSERT_EQ(sender->wait(20s), 1);
        const std::string out = readWholeFile(dir.file("passthru.out"));
        const Passthru answer = passthruOf(out);
        ASSERT_TRUE(answer.printed) << out;
        EXPECT_EQ(answer.error, EIO);
        EXPECT_EQ(answer.cc, 41u) << out;
        const std::string trace = qotrd.traceText("lib1");
        EXPECT_NE(trace.find(row.traced), std::string::npos) << trace;
        EXPECT_EQ(trace.find("SendPassthru: connecting"), std::string::npos) << trace;
        // Still served.
        auto next = client({"addrlist"}, "next.out");
        EXPECT_EQ(next->wait(20s), 0) << readWholeFile(dir.file("next.out"));
    } else {
        const auto sent = receivedFrame(row.message[0], 20s);
        ASSERT_TRUE(sent.has_value()) << manager->log() << qotrd.traceText("lib1");
        ASSERT_EQ(sent->size(), length + FRAMING) << hexOf(*sent);
        EXPECT_EQ(LmFrame::readBigEndian(sent->data(), LmFrame::NUM_BYTES_SIZE), length + COUNT_BEYOND_MESSAGE);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, QotrdPassthruLengthE2E, ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

} // namespace
