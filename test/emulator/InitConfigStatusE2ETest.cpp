// A host's first minutes with the real zuld6261 binary and the real
// media-manager server stand-in, each side in a network namespace of its own
// at the real LM port: it introduces itself, reads the attachment
// configuration of the server's 40 drives, mounts, and asks for the state of
// its mounts by their message ids.
#include "EbcdicTables.h"
#include "EmulatorRoad.h"
#include "LmFrame.h"
#include "LmTestHost.h"
#include "NetnsTopology.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Frame = LmTestHost::Frame;

// A configuration page holds 32 drive records, so 40 drives need two pages: the first is full, the
// second has 8 drives and 24 empty records.
constexpr int DRIVES = 40;

// Translates byte by byte. The cast to unsigned char keeps a character above 0x7F from becoming a
// negative table index.
Frame ebcdic(const std::string& text)
{
    Frame b;
    for (char c : text) {
        b.push_back(AsciiToEbcdic[static_cast<unsigned char>(c)]);
    }
    return b;
}

// Overwrites bytes in place and does not grow the frame, so the caller must see to it that at +
// bytes.size() stays within f.
void put(Frame& f, std::size_t at, const Frame& bytes)
{
    std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<long>(at));
}

// Writes big-endian from the last byte back to the first: 763 in two bytes becomes 02 FB. Bits
// that do not fit the width are dropped.
void putNumber(Frame& f, std::size_t at, std::size_t width, std::uint32_t value)
{
    for (std::size_t i = width; i > 0; --i) {
        f[at + i - 1] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

// numBytes + 2 bytes: count, header byte, origin, destination, type, drive
// and message id; the rest 0.
Frame answer(unsigned short numBytes, std::uint8_t type, std::uint8_t origin, std::uint8_t destination,
             std::uint8_t drive, std::uint32_t id)
{
    Frame f(numBytes + 2u, 0);
    putNumber(f, 0, 2, numBytes);
    f[2] = 0xFE;
    f[3] = origin;
    f[4] = destination;
    f[14] = type;
    f[15] = drive;
    putNumber(f, 16, 4, id);
    return f;
}

// What the catalogue says about a drive, next to what the host must read for it. The type has six
// characters and the model three, which keeps the fixed columns of the configuration record in
// place.
struct DriveKind {
    const char* server;
    const char* type;
    const char* model;
};

// Known types in any letter case, and one the configured defaults stand for.
const DriveKind KINDS[] = {
    {"07252S1C", "007252", "S1C"},
    {"7252w22", "007252", "W22"},
    {"07250P1C", "007250", "P1C"},
    {"ULT3580-TD8", "007250", "ABC"},
};

// Two-digit drive numbers make the text order of the names equal to their number order. Drive 7
// gets the serial number 0000007A0007, which the test expects to come back as 07-A0007.
std::string catalogue()
{
    std::string text = "server MountTime=100 UnmountTime=100\n"
                       "Library LibraryName=LIB1 LMName=LM1\n";
    for (int k = 1; k <= DRIVES; ++k) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Drive DriveName=DRV%02d LibraryName=LIB1 Manufacturer=IBM Model=%s "
                      "SerialNumber=00000%02dA%04d\n",
                      k, KINDS[k % 4].server, k, k);
        text += line;
    }
    text += "CartridgeGroup CartridgeGroupName=0x100\n"
            "SlotGroup SlotGroupName=STORE LibraryName=LIB1\n"
            "Slot SlotName=A01 LibraryName=LIB1 SlotGroupName=STORE CartridgePCL=JA0001\n"
            "Slot SlotName=A02 LibraryName=LIB1 SlotGroupName=STORE CartridgePCL=JA0002\n"
            "Cartridge CartridgePCL=JA0001 CartridgeTypeName=JA LibraryName=LIB1 CartridgeGroupName=0x100\n"
            "Cartridge CartridgePCL=JA0002 CartridgeTypeName=JA LibraryName=LIB1 CartridgeGroupName=0x100\n"
            "Volume VolumeName=V00001 CartridgePCL=JA0001\n"
            "Volume VolumeName=V00002 CartridgePCL=JA0002\n";
    return text;
}

// The mount of this message id stays accepted and never ends.
constexpr std::uint32_t RUNNING_MOUNT = 0x01000010u;
constexpr std::uint32_t ENDING_MOUNT = 0x01000011u;
// Used in a status request but in no mount request, so the emulator has no order to match it with.
constexpr std::uint32_t NEVER_SENT = 0x01000099u;

// SetUp builds a fresh road for each test. When it skips for want of root, road stays null, and
// gtest does not run the test body that would dereference it.
class InitConfigStatusE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!NetnsTopology::haveRoot()) {
            GTEST_SKIP() << "network namespaces need root";
        }
        EmulatorRoad::Options options;
        options.emulatorPath = ZULD6261_PATH;
        options.server.catalogue = catalogue();
        // The rule matches the task id of RUNNING_MOUNT alone, written in hexadecimal without the
        // leading zero. ENDING_MOUNT does not match and can therefore run to its end.
        options.server.script = "on ^mount task\\[\"0x1000010\"\\]\n  accept\nend\n";
        // These defaults are what the fourth entry of KINDS expects: ULT3580-TD8 must show up as
        // type 007250, model ABC.
        options.settings = "drivetype = 7250\ndrivemodel = ABC\n";
        options.namespaces = true;
        options.namespaceTag = "icfg";
        road = std::make_unique<EmulatorRoad>(options);
    }

    // One request and the answers it brings, at most `count` of them.
    std::vector<Frame> exchange(const Frame& request, std::size_t count)
    {
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. Callers check
        // the number of answers before they index them.
        EXPECT_TRUE(road->send(request)) << "zuld6261 takes no frame: " << trace();
        return road->host().collect(count, 10s);
    }

    // The message id asked about sits in bytes 4 to 7 of the body. The request's own id,
    // 0x01000070, is the same for each ask; answers are told apart by the emulator's id.
    Frame statusRequest(std::uint32_t asked) const
    {
        Frame body(8, 0);
        putNumber(body, 4, 4, asked);
        return LmTestHost::frame(0x38, body, 1, 1, 0x01000070u, 3);
    }

    static Frame mountRequest(const std::string& volser, std::uint32_t id)
    {
        return LmTestHost::orderRequest(LmTestHost::orderBlock(LmFrame::OrderBlock::MOUNT, 0, volser), 1, 1, id);
    }

    std::string trace() const { return road->trace(); }

    std::unique_ptr<EmulatorRoad> road;
};

TEST_F(InitConfigStatusE2E, InitReadConfigurationMountAndAskByMessageId)
{
    // The name is padded with a blank to eight characters, so the three bytes behind it start at
    // offset 8.
    Frame name = ebcdic("HOSTE2E ");
    name.insert(name.end(), {0x01, 0x01, 0x01});
    std::vector<Frame> got = exchange(LmTestHost::frame(0x80, name, 0, 0, 0, 0), 1);
    ASSERT_EQ(got.size(), 1u) << trace();
    Frame init = answer(55, 0x81, 1, 0, 0xFF, 0x01000001u);
    init[5] = 1;
    init[6] = 2;
    put(init, 20, ebcdic("********"));
    putNumber(init, 28, 3, 2);
    init[31] = 1;
    init[32] = 0x29;
    put(init, 34, ebcdic("006261M27ORV13"));
    put(init, 52, ebcdic("00002"));
    EXPECT_EQ(got[0], init) << LmTestHost::hex(got[0]);

    // The id expected in the emulator's next frame; the init answer had 0x01000001. It must
    // advance for each frame received, also for those not compared whole, or the later comparisons
    // fail.
    std::uint32_t next = 0x01000002u;
    for (std::uint8_t page = 0; page < 2; ++page) {
        // Each page brings two frames: the configuration itself and a 0x54 message with the
        // following id.
        got = exchange(LmTestHost::frame(0x82, {}, 1, 0, 0x01000020u + page, 0, page), 2);
        ASSERT_EQ(got.size(), 2u) << trace();
        // 765 bytes in all: 29 bytes of header and 32 records of 23 bytes.
        Frame config = answer(763, 0x83, 1, 0, 0xFF, next);
        config[5] = 1;
        config[6] = page;
        config[7] = 1;
        putNumber(config, 20, 4, 0x01000020u + page);
        put(config, 24, ebcdic("00002"));
        for (int r = 0; r < 32; ++r) {
            // Page 0 covers drives 1 to 32, page 1 covers 33 to 64, of which 41 to 64 do not exist
            // and keep the empty record.
            const int k = page * 32 + r + 1;
            // 0x40 is the EBCDIC blank. An empty record is blank text with zeros in byte 0 and
            // bytes 20 to 22.
            Frame record(23, 0x40);
            record[0] = 0;
            record[20] = record[21] = record[22] = 0;
            if (k <= DRIVES) {
                char sn[16];
                std::snprintf(sn, sizeof sn, "%02d-A%04d", k, k);
                record[0] = static_cast<std::uint8_t>(k);
                // 6 + 3 + 8 + 2 characters fill bytes 1 to 19 exactly, right up to the flag byte
                // at 20.
                put(record, 1, ebcdic(std::string(KINDS[k % 4].type) + KINDS[k % 4].model + sn + "13"));
                record[20] = 0x80;
                record[22] = 0x01;
            }
            put(config, 29 + 23 * static_cast<std::size_t>(r), record);
        }
        EXPECT_EQ(got[0], config) << "page " << int(page);
        EXPECT_EQ(got[1], answer(18, 0x54, 1, 0, 0xFF, next + 1)) << "page " << int(page);
        next += 2;
    }

    got = exchange(mountRequest("V00001", RUNNING_MOUNT), 1);
    ASSERT_EQ(got.size(), 1u) << trace();
    EXPECT_EQ(got[0][14], 0x41);
    EXPECT_EQ(got[0][36], 0x00) << "ERA";
    // The mount's answer used up an id although just two of its bytes were checked.
    ++next;
    got = exchange(statusRequest(RUNNING_MOUNT), 1);
    ASSERT_EQ(got.size(), 1u) << trace();
    Frame running = answer(28, 0x48, 1, 1, 3, next++);
    running[21] = 10;
    running[22] = 0x02;
    running[23] = 0x01;
    putNumber(running, 24, 4, RUNNING_MOUNT);
    running[29] = 0x03;
    EXPECT_EQ(got[0], running) << LmTestHost::hex(got[0]);

    got = exchange(mountRequest("V00002", ENDING_MOUNT), 1);
    ASSERT_EQ(got.size(), 1u) << trace();
    EXPECT_EQ(got[0][36], 0x00) << "ERA";
    ++next;
    // The server finishes the mount a moment after it accepted it; each
    // status request reads at most one answer of the server, so the host
    // asks until the mount has ended, a bounded number of times.
    for (int ask = 0; ask < 10; ++ask) {
        got = exchange(statusRequest(ENDING_MOUNT), 1);
        ASSERT_EQ(got.size(), 1u) << trace();
        ++next;
        // 0x02 is the state the running mount showed above. If it still stands after ten asks, the
        // comparison below fails.
        if (got[0][22] != 0x02) {
            break;
        }
    }
    // The loop has already stepped past the last answer, hence next - 1. If the first ask finds
    // the mount ended, the answer has 0x01000009 and next is 0x0100000A.
    Frame ended = answer(45, 0x48, 1, 1, 3, next - 1);
    ended[21] = 26;
    ended[22] = 0x10;
    ended[23] = 0x20;
    putNumber(ended, 24, 4, ENDING_MOUNT);
    putNumber(ended, 32, 2, 0x0100);
    put(ended, 34, ebcdic("V00002V00002"));
    EXPECT_EQ(got[0], ended) << LmTestHost::hex(got[0]);

    got = exchange(statusRequest(NEVER_SENT), 1);
    ASSERT_EQ(got.size(), 1u) << trace();
    // Bytes 22 and 23 equal those of the mount that ended well. Byte 30, the word at 32 and the
    // missing volume names tell the two apart.
    Frame unknown = answer(45, 0x48, 1, 1, 3, next);
    unknown[21] = 26;
    unknown[22] = 0x10;
    unknown[23] = 0x20;
    putNumber(unknown, 24, 4, NEVER_SENT);
    unknown[30] = 0x40;
    putNumber(unknown, 32, 2, 0x012C);
    EXPECT_EQ(got[0], unknown) << "an order the emulator never saw did not succeed";
    EXPECT_NE(trace().find("MessageId 0x1000099 not known: answered as failed"), std::string::npos);
    EXPECT_TRUE(road->daemon().running());
    EXPECT_EQ(road->errorOutput(), "");
}

} // namespace
