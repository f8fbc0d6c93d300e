// The read-subsystem-data order through the real zuld6261 binary against
// the real media-manager server stand-in and its catalogue: hosts read the
// inventory in slices of 100 and every other info type, each frame checked
// byte for byte and each server request against the server's statement log.
#include "EbcdicTables.h"
#include "EmulatorRoad.h"
#include "LmFrame.h"
#include "LmTestHost.h"
#include "NetnsTopology.h"
#include "ServerStatements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Frame = LmTestHost::Frame;

// Sent in each request and expected back in byte 35 of the answer.
constexpr std::uint8_t CHANNEL_ADAPTER = 0x5A;

// The cast to unsigned char keeps a character above 0x7F from becoming a negative table index.
Frame ebcdic(const std::string& text)
{
    Frame f;
    for (char c : text) {
        f.push_back(AsciiToEbcdic[static_cast<unsigned char>(c)]);
    }
    return f;
}

// Gives six characters for numbers up to 99999, the width of the volume field in the frames; with
// the terminating zero that fits the buffer of eight.
std::string volumeName(int number)
{
    char name[8];
    std::snprintf(name, sizeof name, "V%05d", number);
    return name;
}

// V00001-V00150 in category 0x100, V00151-V00250 in 0x200.
std::uint16_t categoryOf(int number)
{
    // The border lies inside the second inventory slice, 101 to 200, so that one frame has to
    // carry both categories.
    return number <= 150 ? 0x0100 : 0x0200;
}

// 250 volumes on cartridges PV00001-PV00250 (8th PCL character blank, so
// the media attribute is the unknown one), two drives, the first of them
// holding PV00003.
std::string catalogue()
{
    // Only the first drive holds a cartridge, which gives the device data step a volume to find.
    // Its volume, V00003, is in category 0x100.
    std::string text = "Application ApplicationName=6261LM\nApplication ApplicationName=6261ADM\n"
                       "Library LibraryName=LIB1 LMName=LM1\n"
                       "CartridgeGroup CartridgeGroupName=0x100\nCartridgeGroup CartridgeGroupName=0x200\n"
                       "Drive DriveName=DRV1 LibraryName=LIB1 Model=07252W22 SerialNumber=1 CartridgePCL=PV00003\n"
                       "Drive DriveName=DRV2 LibraryName=LIB1 Model=7250P1C SerialNumber=2\n";
    for (int i = 1; i <= 250; ++i) {
        const std::string v = volumeName(i);
        const std::string group = categoryOf(i) == 0x0100 ? "0x100" : "0x200";
        // Each volume belongs to the application 6261LM, the name by which the expected volume
        // lookups filter.
        text += "Cartridge CartridgePCL=P" + v + " CartridgeTypeName=JA LibraryName=LIB1 CartridgeGroupName=" + group +
                " ApplicationName=6261LM\nVolume VolumeName=" + v + " CartridgePCL=P" + v + " ApplicationName=6261LM\n";
    }
    return text;
}

// A 0x31 frame with a read-subsystem-data order block.
Frame request(std::uint8_t origin, std::uint32_t messageId, std::uint8_t infoType, const Frame& volser = Frame(6, 0x40),
              std::uint16_t category = 0, std::uint32_t sequence = 0, std::uint8_t destination = 1)
{
    namespace B = LmFrame::OrderBlock;
    // Fields not set here stay zero. The default volser is six EBCDIC blanks, which asks for an
    // inventory from its start.
    Frame block(B::SIZE, 0);
    block[B::ORDER] = B::READ_SUBSYSTEM_DATA;
    // The copy takes the whole volser without a length check, so a name longer than six bytes
    // would run into the fields behind it.
    std::copy(volser.begin(), volser.end(), block.begin() + B::VOLSER);
    block[B::INFO_TYPE] = infoType;
    LmFrame::writeBigEndian(block.data() + B::INFO_CATEGORY, B::CATEGORY_SIZE, category);
    LmFrame::writeBigEndian(block.data() + B::CATEGORY_SEQUENCE, B::CATEGORY_SEQUENCE_SIZE, sequence);
    return LmTestHost::orderRequest(block, origin, destination, messageId, 0, CHANNEL_ADAPTER);
}

// Writes big-endian from the last byte back: 2 in three bytes becomes 00 00 02. Going through at()
// makes an offset beyond the frame throw.
void put(Frame& f, std::size_t at, std::size_t width, std::uint32_t value)
{
    for (std::size_t i = width; i > 0; --i) {
        f.at(at + i - 1) = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

// Unlike the number overload this one does not check the range: the bytes must fit between at and
// the end of the frame.
void put(Frame& f, std::size_t at, const Frame& bytes)
{
    std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<long>(at));
}

// The common prefix of a read-subsystem-data response to `req`.
Frame response(const Frame& req, std::uint32_t id, std::size_t numBytes, std::uint8_t type, std::uint8_t drive,
               std::uint16_t word, std::uint8_t infoType)
{
    // The count field leaves out its own two bytes, so the frame is two bytes longer than
    // numBytes.
    Frame f(numBytes + 2, 0);
    put(f, 0, 2, static_cast<std::uint32_t>(numBytes));
    f[2] = 0xFE;
    f[3] = req[3];
    f[4] = req[4];
    f[14] = type;
    f[15] = drive;
    put(f, 16, 4, id);
    f[35] = CHANNEL_ADAPTER;
    put(f, 36, 2, word);
    f[38] = 0x10;
    f[39] = infoType;
    // The request's message id comes back in bytes 40 to 43, while bytes 16 to 19 hold the
    // emulator's own id.
    std::copy(req.begin() + 16, req.begin() + 20, f.begin() + 40);
    return f;
}

// Inventory (type 4) or category inventory (type 5) with volumes
// first..last and the terminator when there are fewer than 100.
Frame inventory(const Frame& req, std::uint32_t id, bool category, std::uint32_t count, int first, int last)
{
    // Both forms have room for 100 entries of ten bytes from offset 54 to 1053. The plain form
    // ends with two more bytes, the category form with four, which hold a sequence number.
    Frame f =
        category ? response(req, id, 1056, 0x05, 0x00, 0x03FE, 5) : response(req, id, 1054, 0x04, 0x00, 0x03FC, 4);
    put(f, 45, 3, 2);
    // The count is passed in and not derived from first and last: the first slice reports the
    // whole 250, the later ones the 100 and 50 volumes they carry.
    put(f, 48, 4, count);
    std::size_t at = 54;
    // An entry is two bytes of category, six of name, a zero byte and the flag 0x20.
    for (int i = first; i <= last; ++i, at += 10) {
        put(f, at, 2, categoryOf(i));
        put(f, at + 2, ebcdic(volumeName(i)));
        f[at + 9] = 0x20;
    }
    // After the loop, at points to the first unused entry. With 50 volumes that is 54 + 500 = 554,
    // and the blank name goes to 556. A full slice has no room for a terminator: its name would
    // start at 1056, the end of the plain frame.
    if (last - first + 1 < 100) {
        put(f, at + 2, Frame(6, 0x40));
    }
    return f;
}

using ServerStatements::hello;
using ServerStatements::volumeCount;
using ServerStatements::volumeShow;

// The emulator with its server and two hosts, on loopback or each in a
// network namespace of its own.
class Library : public EmulatorRoad {
public:
    static constexpr int HOSTS = 2;

    explicit Library(bool namespaces) : EmulatorRoad(options(namespaces)) {}

    // Sends the frame from host h and returns what that host gets back.
    std::vector<Frame> exchange(int h, const Frame& frame)
    {
        std::vector<Frame> got = EmulatorRoad::exchange(frame, 1, h);
        // Reports the failure without leaving the method, since ASSERT cannot be used in a
        // function that returns a value. The caller still has to check the size.
        if (got.empty()) {
            ADD_FAILURE() << "zuld6261 gave host " << h << " no answer: " << trace();
        }
        return got;
    }

    // The server statements that arrived since the last call, the API's
    // task ids made "#".
    std::vector<std::string> newStatements()
    {
        // Matches decimal task ids alone; an id in hexadecimal would stay as it is and be compared
        // literally.
        static const std::regex taskId("task\\[\"[0-9]+\"\\]");
        const std::vector<std::string> all = server().statements();
        std::vector<std::string> fresh;
        for (std::size_t i = seen; i < all.size(); ++i) {
            fresh.push_back(std::regex_replace(all[i], taskId, "task[#]"));
        }
        // Each call uses up the statements it returns, so a call between two steps would take away
        // what the next check expects.
        seen = all.size();
        return fresh;
    }

private:
    // Static because it runs to build the argument of the base constructor, before there is an
    // object to call it on.
    static Options options(bool namespaces)
    {
        Options o;
        o.emulatorPath = ZULD6261_PATH;
        o.server.catalogue = catalogue();
        o.namespaces = namespaces;
        o.namespaceTag = "rsd";
        o.hosts = HOSTS;
        return o;
    }

    // Number of entries of the server's log already handed out by newStatements.
    std::size_t seen = 0;
};

// One request with all that must follow from it. The host is an index from 0, while the origin
// byte in the request is one higher. The answer is built beforehand and contains the expected
// message id, so a step holds only at its place in the list.
struct Step {
    const char* name;
    int host;
    Frame request;
    Frame answer;
    std::vector<std::string> statements;
};

void runSteps(Library& library, const std::vector<Step>& steps)
{
    // Also takes the two statements of the start out of the log, so that the first step sees just
    // its own.
    EXPECT_EQ(library.newStatements(),
              (std::vector<std::string>{hello("6261LM", "6261LM-1"), hello("6261ADM", "6261ADM-1")}));
    for (const Step& s : steps) {
        const std::vector<Frame> got = library.exchange(s.host, s.request);
        // Ends the run at the first missing answer, because got[0] would not exist.
        ASSERT_EQ(got.size(), 1u) << s.name << library.trace();
        EXPECT_EQ(got[0], s.answer) << s.name << ": " << LmTestHost::hex(got[0]);
        // An empty list is a check too: such a step must not have caused any request to the
        // server.
        EXPECT_EQ(library.newStatements(), s.statements) << s.name;
    }
}

// One host reads its inventory in three slices, then every other info
// type; the responses carry consecutive message ids of its host id.
std::vector<Step> oneHostReadsEverything()
{
    const std::uint8_t o = 1;
    std::vector<Step> steps;
    std::uint32_t id = 0;
    // Builds the expected answer at once with the next id, so the order of the add calls decides
    // the ids. Inserting or moving a step shifts the ids of those behind it.
    auto add = [&](const char* name, const Frame& req, const std::function<Frame(const Frame&, std::uint32_t)>& answer,
                   std::vector<std::string> statements) {
        ++id;
        steps.push_back({name, 0, req, answer(req, id), std::move(statements)});
    };

    add("inventory, first slice", request(o, 0x01000001u, 4),
        [](const Frame& r, std::uint32_t i) { return inventory(r, i, false, 250, 1, 100); },
        {volumeCount(), volumeShow(1, 100)});
    // The volser is the last name of the slice before. The run with two hosts sends NEXT01 instead
    // and expects the same slices, so the position does not hang on the name.
    add("inventory, second slice", request(o, 0x01000002u, 4, ebcdic("V00100")),
        [](const Frame& r, std::uint32_t i) { return inventory(r, i, false, 100, 101, 200); },
        {volumeCount(), volumeShow(101, 200)});
    // The server is asked for 201 to 300 although the volumes end at 250; the answer then has 50
    // entries and the terminator.
    add("inventory, last slice", request(o, 0x01000003u, 4, ebcdic("V00200")),
        [](const Frame& r, std::uint32_t i) { return inventory(r, i, false, 50, 201, 250); },
        {volumeCount(), volumeShow(201, 300)});

    const std::string in100 = "streq(Cartridge.\"CartridgeGroupName\" \"0x100\")";
    // Category 0x100 has 150 volumes, so 50 are left behind number 100. Here the range asked of
    // the server ends at 150, the size of the category, and not at a full hundred.
    add("category 0x100 behind sequence number 100", request(o, 0x01000004u, 5, Frame(6, 0x40), 0x0100, 100),
        [](const Frame& r, std::uint32_t i) {
            // The last four bytes hold the sequence number of the last volume sent, 100 + 50 =
            // 150, from which a host could read on.
            Frame f = inventory(r, i, true, 50, 101, 150);
            put(f, 52, 2, 0x0100);
            put(f, 1054, 4, 150);
            return f;
        },
        {volumeCount(in100), volumeShow(101, 150, in100)});
    // V00151 to V00250 make 100 volumes. A single count request is enough, with no list of
    // volumes.
    add("volume count of category 0x200", request(o, 0x01000005u, 8, Frame(6, 0x40), 0x0200),
        [](const Frame& r, std::uint32_t i) {
            Frame f = response(r, i, 54, 0x04, 0xFF, 0x0012, 8);
            put(f, 44, 4, 2);
            put(f, 48, 4, 100);
            put(f, 52, 2, 0x0200);
            return f;
        },
        {volumeCount("streq(Cartridge.\"CartridgeGroupName\" \"0x200\")")});
    // V00160 lies above the border at 150, hence category 0x0200. The group and the cartridge are
    // fetched in two separate requests.
    add("volume data", request(o, 0x01000006u, 1, ebcdic("V00160")),
        [](const Frame& r, std::uint32_t i) {
            Frame f = response(r, i, 88, 0x01, 0xFF, 0x0034, 1);
            put(f, 45, 2, 0x2F);
            put(f, 47, ebcdic("V00160"));
            put(f, 53, 2, 0x0200);
            return f;
        },
        {"show task[#] match[and(streq(Volume.\"VolumeName\" \"V00160\")streq(Volume.\"ApplicationName\" "
         "\"6261LM\"))] report[Cartridge.\"CartridgeGroupName\"];",
         "show task[#] match[and(streq(Volume.\"VolumeName\" \"V00160\")streq(Volume.\"ApplicationName\" "
         "\"6261LM\"))] report[Cartridge.\"CartridgePCL\"];"});
    add("expanded volume data", request(o, 0x01000007u, 7, ebcdic("V00002")),
        [](const Frame& r, std::uint32_t i) {
            Frame f = response(r, i, 64, 0x07, 0xFF, 0x0020, 7);
            put(f, 48, 2, 0x2000);
            put(f, 50, ebcdic("V00002"));
            put(f, 56, 2, 0x0100);
            return f;
        },
        {volumeShow(1, 1, "streq(Volume.\"VolumeName\" \"V00002\")")});
    // The drive report names just the cartridge, PV00003, so a second request has to find the
    // volume on it and its category.
    add("device data of the first drive", request(o, 0x01000008u, 6),
        [](const Frame& r, std::uint32_t i) {
            Frame f = response(r, i, 84, 0x06, 0xFF, 0x0020, 6);
            put(f, 46, ebcdic("V00003"));
            put(f, 52, 2, 0x0100);
            f[56] = 0xF2;
            f[57] = 0x24;
            return f;
        },
        {"show task[#] report[Drive.\"DriveName\" Drive.\"Manufacturer\" Drive.\"Model\" Drive.\"SerialNumber\" "
         "Drive.\"LibraryName\" Drive.\"DriveGroupName\" Drive.\"CartridgePCL\" Drive.\"DriveStateHard\" "
         "Drive.\"DriveDisabled\" Drive.\"DriveBroken\" Drive.\"DriveNumberMounts\" Drive.\"UserAttribute1\" "
         "Drive.\"UserAttribute2\" Drive.\"UserAttribute3\" Drive.\"UserAttribute4\" Drive.\"UserAttribute5\" "
         "Drive.\"ElementInfoTime\" Drive.\"ElementInfo\" Drive.\"SenseDataTime\" Drive.\"SenseData\"] number[1..1] "
         "order[strlohi(Drive.\"DriveName\")];",
         volumeShow(1, 1, "streq(Cartridge.\"CartridgePCL\" \"PV00003\")")});
    // Answered without asking the server, as the empty statement list demands.
    add("library information", request(o, 0x01000009u, 2),
        [](const Frame& r, std::uint32_t i) {
            Frame f = response(r, i, 100, 0x04, 0xFF, 0x0040, 2);
            put(f, 45, 2, 0x8000);
            put(f, 50, 2, 0x6261);
            put(f, 52, 4, 2);
            put(f, 56, 4, 2210);
            f[64] = 32;
            f[67] = 0x01;
            f[68] = 0xF8;
            f[76] = 0x05;
            return f;
        },
        {});
    // The same request twice: the field at 46 must go from 1 to 2. The message ids become
    // 0x0100000B and 0x0100000C, which leaves 0x0100000D for the step after.
    for (std::uint16_t counter : {1, 2}) {
        add("statistics", request(o, 0x0100000Au + counter, 3),
            [counter](const Frame& r, std::uint32_t i) {
                Frame f = response(r, i, 288, 0x03, 0xFF, 0x0100, 3);
                put(f, 46, 2, counter);
                put(f, 48, ebcdic("006261M27ORV13"));
                put(f, 62, ebcdic("           2"));
                return f;
            },
            {});
    }
    add("info type 9", request(o, 0x0100000Du, 9, ebcdic("V00001")),
        [](const Frame& r, std::uint32_t i) {
            // This answer does not have the common prefix of response(): it is a 48-byte frame of
            // type 0x41 with the request's message id at 20 instead of 40. Byte 36 holds 0x29,
            // where an accepted order has 0, and the volser comes back in the last six bytes.
            Frame f(48, 0);
            f[1] = 46;
            f[2] = 0xFE;
            f[3] = r[3];
            f[4] = r[4];
            f[14] = 0x41;
            f[15] = 0xFF;
            put(f, 16, 4, i);
            std::copy(r.begin() + 16, r.begin() + 20, f.begin() + 20);
            f[35] = CHANNEL_ADAPTER;
            f[36] = 0x29;
            put(f, 42, ebcdic("V00001"));
            return f;
        },
        {});
    return steps;
}

// Two hosts read their inventories at the same time, interleaved; each
// gets its own slices.
std::vector<Step> twoHostsInterleaved()
{
    struct Read {
        int host;
        bool continuation;
        std::uint32_t count;
        int first, last;
    };
    // The hosts take turns at first, then host B reads its last slice ahead of host A. A read
    // position shared by both would give wrong slices here.
    const Read reads[] = {
        {0, false, 250, 1, 100},  {1, false, 250, 1, 100}, {0, true, 100, 101, 200},
        {1, true, 100, 101, 200}, {1, true, 50, 201, 250}, {0, true, 50, 201, 250},
    };
    std::vector<Step> steps;
    // The emulator numbers its answers for each host separately, so both hosts see 1, 2 and 3.
    std::uint32_t ids[2] = {0, 0};
    std::uint32_t messageId = 0x01000100u;
    for (const Read& r : reads) {
        const std::uint8_t origin = static_cast<std::uint8_t>(r.host + 1);
        // A volser that is not blank marks the request as a continuation; NEXT01 is no volume of
        // the catalogue.
        const Frame req = request(origin, ++messageId, 4, r.continuation ? ebcdic("NEXT01") : Frame(6, 0x40));
        // The server is asked for a full hundred each time, so the last slice asks for 201 to 300
        // although it ends at 250.
        steps.push_back({r.host == 0 ? "host A" : "host B",
                         r.host,
                         req,
                         inventory(req, ++ids[r.host], false, r.count, r.first, r.last),
                         {volumeCount(), volumeShow(r.first, r.first + 99)}});
    }
    return steps;
}

// The steps depend on a fresh emulator, since both message ids and the statistics counter are
// expected to start at 1.
TEST(ReadSubsystemDataE2E, OneHostReadsEveryInfoTypeOnLoopback)
{
    Library library(false);
    runSteps(library, oneHostReadsEverything());
}

// Runs without root, so the separation of the two hosts is tested even where namespaces are not
// available.
TEST(ReadSubsystemDataE2E, TwoHostsReadInventoriesAtOnceOnLoopback)
{
    Library library(false);
    runSteps(library, twoHostsInterleaved());
}

TEST(ReadSubsystemDataE2E, TwoHostsReadInventoriesAtOnceBetweenNamespaces)
{
    // Must come before the Library is built, because its constructor sets up the namespaces.
    if (!NetnsTopology::haveRoot()) {
        GTEST_SKIP() << "network namespaces need root";
    }
    Library library(true);
    runSteps(library, twoHostsInterleaved());
}

} // namespace
