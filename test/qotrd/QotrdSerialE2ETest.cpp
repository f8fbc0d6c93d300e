// The real qotrd on a serial line: a scripted library manager at the master
// side of a pseudo-terminal, the daemon at its slave side. Envelopes byte
// for byte, NAK on garbled, wrongly sized or stalled frames, resends after
// NAK, SNAK and a missing ACK, and the re-initialisation that ends them.
#include "QotrdDaemon.h"

#include "ClientRuns.h"
#include "FileWait.h"
#include "SerialLibraryPeer.h"
#include "Subreaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Bytes = SerialLibraryPeer::Bytes;
using Clock = std::chrono::steady_clock;

const Bytes ACK{0x06, 0x03};
const Bytes NAK{0x15, 0x03};
constexpr std::uint8_t MSG_INIT_REQUEST = 0x80;
constexpr std::uint8_t MSG_INIT_RESPONSE = 0x81;
constexpr std::uint8_t MSG_READ_ATTACHMENT = 0x82;
constexpr std::uint8_t MSG_LOOP_BACK = 0x4C;
constexpr std::uint8_t MSG_ATTACHMENT_PAGE = 0x83;
constexpr std::uint8_t MSG_ONLINE = 0x54;
constexpr std::uint8_t MSG_ORDER = 0x31;
// An attachment page: the records end at 765.
constexpr std::size_t ATTACHMENT_PAGE_BYTES = 765;
// The type byte's place in an unstuffed envelope: STX, then the frame.
constexpr std::size_t STORED_TYPE = 1 + 14;

std::uint8_t typeOf(const SerialLibraryPeer::Received& received)
{
    return received.stored.size() > STORED_TYPE ? received.stored[STORED_TYPE] : 0;
}

// A loop-back message whose length (0x0203), data and checksum all hold
// bytes the envelope must stuff.
Bytes loopBackNeedingStuffing()
{
    Bytes frame = SerialLibraryPeer::message(MSG_LOOP_BACK, 0x0102FF03, 0x0203);
    frame[20] = 0x02;
    frame[21] = 0x03;
    frame[22] = 0xFF;
    unsigned sum = 0;
    for (std::uint8_t byte : frame) {
        sum += byte;
    }
    // The checksum becomes 0x03.
    frame[23] = static_cast<std::uint8_t>(0x03 - sum);
    return frame;
}

class QotrdSerialE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        daemon.define("ser1 " + peer.path() + " SERID\n");
        ASSERT_EQ(daemon.launch({}, environment), std::optional<int>(0));
        ASSERT_GT(daemon.waitForPid(), 0);
        // The daemon drains the line for 3 s, then initialises the library.
        init = peer.next(15s);
        ASSERT_GT(init.result, 0) << "no init request on the line";
        ASSERT_EQ(typeOf(init), MSG_INIT_REQUEST);
    }

    std::string trace() const { return daemon.traceText("ser1"); }

    // The init response of a known host, as the library manager sends it.
    static Bytes initResponse()
    {
        Bytes frame = SerialLibraryPeer::message(MSG_INIT_RESPONSE, 0, 55);
        const std::uint8_t host[8] = {0xC8, 0xD6, 0xE2, 0xE3, 0xF1, 0x40, 0x40, 0x40}; // "HOST1"
        std::copy(host, host + 8, frame.begin() + 20);
        frame[31] = 0x07;
        frame[51] = 0x10; // last message id 16
        return frame;
    }

    // The daemon's environment, set by a fixture before SetUp.
    std::vector<std::string> environment;
    Subreaper reaper;
    SerialLibraryPeer peer;
    QotrdDaemon daemon;
    SerialLibraryPeer::Received init;
};

TEST_F(QotrdSerialE2E, InitRequestGoesOutInAnEnvelopeItsEncoderMakes)
{
    const Bytes& wire = init.wire;
    ASSERT_GE(wire.size(), 6u);
    EXPECT_EQ(wire.front(), 0x02);
    EXPECT_EQ(wire.back(), 0x03);
    for (std::size_t i = 1; i + 1 < wire.size(); ++i) {
        EXPECT_NE(wire[i], 0x02) << "raw STX at " << i;
        EXPECT_NE(wire[i], 0x03) << "raw ETX at " << i;
        if (wire[i] == 0xFF) {
            ASSERT_LT(i + 2, wire.size());
            EXPECT_TRUE(wire[i + 1] == 0xF2 || wire[i + 1] == 0xF3 || wire[i + 1] == 0xFF) << "escape at " << i;
            ++i;
        }
    }
    // numBytes 29: 34 bytes stored.
    EXPECT_EQ(init.result, 34);
    const Bytes frame(init.stored.begin() + 1, init.stored.end() - 2);
    EXPECT_EQ(SerialLibraryPeer::envelope(frame), wire);
    peer.ack();
    EXPECT_TRUE(daemon.waitForTrace("Message ACK, stopping timer", "ser1")) << trace();
}

TEST_F(QotrdSerialE2E, StuffedLengthDataAndChecksumAreAckedAndLoopedBackByteExact)
{
    peer.ack();
    const Bytes frame = loopBackNeedingStuffing();
    const Bytes sent = SerialLibraryPeer::envelope(frame);
    ASSERT_EQ(Bytes(sent.begin(), sent.begin() + 5), (Bytes{0x02, 0xFF, 0xF2, 0xFF, 0xF3}));
    ASSERT_EQ(Bytes(sent.end() - 3, sent.end()), (Bytes{0xFF, 0xF3, 0x03}));
    peer.write(sent);
    EXPECT_EQ(peer.next(5s).wire, ACK);
    const auto back = peer.next(5s);
    EXPECT_EQ(back.wire, sent);
    EXPECT_TRUE(daemon.waitForTrace("Sending loop back message to LM", "ser1")) << trace();
}

TEST_F(QotrdSerialE2E, FrameSplitOverManyWritesIsAssembled)
{
    peer.ack();
    const Bytes sent = SerialLibraryPeer::envelope(loopBackNeedingStuffing());
    peer.writeSplit(sent, 7, 2ms);
    EXPECT_EQ(peer.next(5s).wire, ACK);
    EXPECT_EQ(peer.next(5s).wire, sent);
}

TEST_F(QotrdSerialE2E, StrayBytesBetweenFramesAreSkipped)
{
    peer.ack();
    peer.write({0x41, 0x00, 0x03, 0x99});
    const Bytes sent = SerialLibraryPeer::envelope(SerialLibraryPeer::message(MSG_LOOP_BACK, 7, 20));
    peer.write(sent);
    EXPECT_EQ(peer.next(5s).wire, ACK);
    EXPECT_EQ(peer.next(5s).wire, sent);
}

struct GarbledCase {
    const char* name;
    Bytes wire;
    const char* trace;
};

class QotrdSerialGarbledE2E : public QotrdSerialE2E, public ::testing::WithParamInterface<GarbledCase> {};

TEST_P(QotrdSerialGarbledE2E, IsAnsweredWithNak)
{
    peer.ack();
    peer.write(GetParam().wire);
    const auto answer = peer.next(8s);
    EXPECT_EQ(answer.wire, NAK);
    EXPECT_TRUE(daemon.waitForTrace(GetParam().trace, "ser1")) << trace();
}

Bytes withChecksumOff()
{
    Bytes wire = SerialLibraryPeer::envelope(SerialLibraryPeer::message(MSG_LOOP_BACK, 9, 20));
    wire[wire.size() - 2] ^= 0x40;
    return wire;
}

Bytes withLengthOff()
{
    // The checksum is right for the length field, which claims 21 bytes.
    Bytes frame = SerialLibraryPeer::message(MSG_LOOP_BACK, 9, 20);
    frame[1] = 21;
    Bytes internal(frame.size() + 1, 0x02);
    std::copy(frame.begin(), frame.end(), internal.begin() + 1);
    unsigned sum = 0;
    for (std::size_t i = 1; i < internal.size(); ++i) {
        sum += internal[i];
    }
    internal.push_back(static_cast<std::uint8_t>(sum));
    internal.push_back(0x03);
    return internal; // no byte of it needs stuffing
}

INSTANTIATE_TEST_SUITE_P(Frames, QotrdSerialGarbledE2E,
                         ::testing::Values(GarbledCase{"BadChecksum", withChecksumOff(),
                                                       "Bad Checksum in Library message, sending NAK"},
                                           GarbledCase{"LengthFieldDisagrees", withLengthOff(),
                                                       "Bad message length in library message, sending NAK"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QotrdSerialE2E, PauseOverThreeSecondsInAFrameIsAnsweredWithNak)
{
    peer.ack();
    const Bytes sent = SerialLibraryPeer::envelope(SerialLibraryPeer::message(MSG_LOOP_BACK, 7, 20));
    peer.write(Bytes(sent.begin(), sent.begin() + 10));
    const auto start = Clock::now();
    // The pause is what is tested: the daemon must give up within it.
    const auto answer = peer.next(8s);
    EXPECT_EQ(answer.wire, NAK);
    EXPECT_GE(Clock::now() - start, 2900ms);
    EXPECT_TRUE(daemon.waitForTrace("TTY Read failed or TTY Read timed out, sending NAK", "ser1")) << trace();
}

TEST_F(QotrdSerialE2E, SnakDelaysTheResendAndAnAckAfterItLetsTheCommandGoOn)
{
    peer.snak();
    const auto start = Clock::now();
    const auto again = peer.next(15s);
    EXPECT_EQ(again.wire, init.wire);
    EXPECT_GE(Clock::now() - start, 9s);
    EXPECT_TRUE(daemon.waitForTrace("HID(00000000) SNAK received, resending command, retry 2", "ser1")) << trace();
    peer.ack();
    EXPECT_TRUE(daemon.waitForTrace("HID(00000000) ACK after SNAK count 2", "ser1")) << trace();
    // The init request still waits for its answer, and the answer leads on.
    const Bytes response = SerialLibraryPeer::envelope(initResponse());
    peer.write(response);
    EXPECT_EQ(peer.next(5s).wire, ACK);
    const auto attachment = peer.next(5s);
    EXPECT_EQ(typeOf(attachment), MSG_READ_ATTACHMENT);
    EXPECT_EQ(trace().find("ERROR SNAK count"), std::string::npos) << trace();
}

struct RefusalCase {
    const char* name;
    Bytes refusal;              // what the library answers every frame with
    int resends;                // frames sent again before the command ends
    std::chrono::seconds bound; // the wait for each resend
    const char* endTrace;
};

class QotrdSerialRefusalE2E : public QotrdSerialE2E, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(QotrdSerialRefusalE2E, RefusalsInARowEndTheCommand)
{
    const RefusalCase& row = GetParam();
    for (int resend = 1; resend <= row.resends; ++resend) {
        peer.write(row.refusal);
        const auto again = peer.next(row.bound);
        ASSERT_EQ(again.wire, init.wire) << "resend " << resend;
    }
    peer.write(row.refusal);
    EXPECT_TRUE(daemon.waitForTrace(row.endTrace, "ser1")) << trace();
    EXPECT_TRUE(peer.silentFor(row.bound));
}

// A NAK is answered at once, four times; a SNAK after 10 s, ten times.
INSTANTIATE_TEST_SUITE_P(
    Acknowledgements, QotrdSerialRefusalE2E,
    ::testing::Values(RefusalCase{"FifthNak", {0x15, 0x03}, 4, 5s, "NACK count exceeded for library"},
                      RefusalCase{"EleventhSnak", {0x1A, 0x03}, 10, 15s, "SNAK count exceeded for library"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QotrdSerialE2E, MissingAckResendsThreeTimesThenReinitialisesTheLibrary)
{
    for (int resend = 1; resend <= 3; ++resend) {
        const auto again = peer.next(25s);
        ASSERT_EQ(again.wire, init.wire) << "resend " << resend;
    }
    const auto reinit = peer.next(25s);
    ASSERT_GT(reinit.result, 0);
    EXPECT_EQ(typeOf(reinit), MSG_INIT_REQUEST);
    const std::string text = trace();
    EXPECT_NE(text.find("HID(00000000) No ACK or initial status received"), std::string::npos) << text;
    EXPECT_NE(text.find("Taking Library ser1 offline to host and reinitializing"), std::string::npos) << text;
}

// The wait for an answer after the ACK, shortened to seconds.
class QotrdSerialResponseE2E : public QotrdSerialE2E {
protected:
    static constexpr int RESPONSE_WAIT = 2;
    QotrdSerialResponseE2E() { environment = {"QOTRD_RESPONSE_WAIT=" + std::to_string(RESPONSE_WAIT)}; }
};

TEST_F(QotrdSerialResponseE2E, AckedInitWithoutAnswerIsSentAgainThenTheLibraryIsInitialisedAfresh)
{
    peer.ack();
    const auto again = peer.next(15s);
    ASSERT_EQ(again.wire, init.wire);
    EXPECT_TRUE(daemon.waitForTrace("HID(00000000) No CMD response received, resending command retry 1", "ser1"))
        << trace();
    peer.ack();
    const auto fresh = peer.next(15s);
    ASSERT_GT(fresh.result, 0);
    EXPECT_EQ(typeOf(fresh), MSG_INIT_REQUEST);
    const std::string text = trace();
    EXPECT_NE(text.find("HID(00000000) counter 1, retries 1, time 2"), std::string::npos) << text;
    EXPECT_NE(text.find("HID(00000000) No CMD response received\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Taking Library ser1 offline to host and reinitializing"), std::string::npos) << text;
    // The library is reachable again once its manager answers.
    peer.ack();
    peer.write(SerialLibraryPeer::envelope(initResponse()));
    EXPECT_EQ(peer.next(5s).wire, ACK);
    EXPECT_EQ(typeOf(peer.next(5s)), MSG_READ_ATTACHMENT);
}

TEST_F(QotrdSerialResponseE2E, AckedOrderWithoutAnswerIsSentOnceMoreThenAnswered48)
{
    // The init sequence up to online, each message of the library ACKed.
    peer.ack();
    peer.write(SerialLibraryPeer::envelope(initResponse()));
    ASSERT_EQ(peer.next(5s).wire, ACK);
    const auto readPage = peer.next(5s);
    ASSERT_EQ(typeOf(readPage), MSG_READ_ATTACHMENT);
    peer.ack();
    // A page without devices answering the read request by its id.
    Bytes page = SerialLibraryPeer::message(MSG_ATTACHMENT_PAGE, 0x21, ATTACHMENT_PAGE_BYTES - 2);
    std::copy(readPage.stored.begin() + 1 + 16, readPage.stored.begin() + 1 + 20, page.begin() + 20);
    peer.write(SerialLibraryPeer::envelope(page));
    ASSERT_EQ(peer.next(5s).wire, ACK);
    peer.write(SerialLibraryPeer::envelope(SerialLibraryPeer::message(MSG_ONLINE, 0x22, 18)));
    ASSERT_EQ(peer.next(5s).wire, ACK);
    ASSERT_TRUE(daemon.waitForTrace("Library Manager now ONLINE (0x54)", "ser1")) << trace();

    const auto client = startOrvclient(daemon, "", daemon.path("/client.out"), {"query:2"}, "ser1");
    const auto order = peer.next(10s);
    ASSERT_EQ(typeOf(order), MSG_ORDER);
    peer.ack();
    const auto again = peer.next(15s);
    EXPECT_EQ(again.wire, order.wire); // the same frame, the same message id
    peer.ack();
    EXPECT_EQ(client->wait(30s), 1);
    const std::string out = readWholeFile(daemon.path("/client.out"));
    EXPECT_NE(out.find("ioctl_orvatl(query) = -1 errno 5 cc 48"), std::string::npos) << out << trace();
    const auto fresh = peer.next(10s);
    EXPECT_EQ(typeOf(fresh), MSG_INIT_REQUEST);
    const std::string text = trace();
    EXPECT_NE(text.find("No CMD response received, resending command retry 1"), std::string::npos) << text;
    // The order waited for its ACK first, under the ACK timer.
    EXPECT_TRUE(std::regex_search(text, std::regex("HID\\(00000012\\) SENDING command, timer [0-9]+, fd [0-9]+\n")))
        << text;
    EXPECT_NE(text.find("Taking Library ser1 offline to host and reinitializing"), std::string::npos) << text;
}

TEST_F(QotrdSerialE2E, LineIsHeldExclusive)
{
    int exclusive = 0;
    ASSERT_EQ(ioctl(peer.slaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
}

} // namespace
