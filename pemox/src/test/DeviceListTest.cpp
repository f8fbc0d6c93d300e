// The device list from attachment configuration pages: classification,
// device numbers, page 0 replacing the list, and the two device lookups.
#include "DeviceList.h"

#include "DaemonEbcdic.h"
#include "RingFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

// Builds attachment configuration pages in memory, runs them through ProcessAttachmentPage and
// checks the device list that hangs off the library. A test describes its drives as Unit rows,
// page() lays them out as records, process() feeds the frame in, and devices() copies the linked
// list into values that can be compared. The lookup tests then call SelectDefaultDevice or
// GetDeviceInfo on the same state and library, so they need a processed page first. Messages are
// checked through trace(), which reads the ring file kept under the library's name.
struct Unit {
    std::uint8_t ssid;
    std::string type, model, serial;
    std::uint16_t bitmap;
};

// A 0x83 page with the given records (texts in ASCII, as the dispatcher
// leaves them); the other records are those of no drive.
std::vector<std::uint8_t> page(const std::vector<Unit>& units)
{
    std::vector<std::uint8_t> frame(ATTACHMENT_PAGE_END, 0);
    // Slots past the given units keep ssid and bitmap zero; units beyond ATTACHMENT_RECORD_COUNT
    // are left out.
    for (std::size_t k = 0; k < ATTACHMENT_RECORD_COUNT; ++k) {
        std::uint8_t* record = frame.data() + ATTACHMENT_RECORDS + ATTACHMENT_RECORD_SIZE * k;
        // Bytes 1-19 are text: type at 1, model at 7, serial at 10, plant at 18. The blanks go in
        // first because memcpy adds no padding to a shorter text.
        std::memset(record + 1, ' ', 19);
        if (k < units.size()) {
            const Unit& unit = units[k];
            record[0] = unit.ssid;
            std::memcpy(record + 1, unit.type.data(), unit.type.size());
            std::memcpy(record + 7, unit.model.data(), unit.model.size());
            std::memcpy(record + 10, unit.serial.data(), unit.serial.size());
            std::memcpy(record + 18, "13", 2);
            // High byte first, and the top bit stands for device 0: 0x1000 is stored as 0x10 0x00
            // and means device 3.
            record[20] = static_cast<std::uint8_t>(unit.bitmap >> 8);
            record[21] = static_cast<std::uint8_t>(unit.bitmap);
            record[22] = 1;
        }
    }
    return frame;
}

// A plain copy of the DeviceEntry fields under test, with equality, so that a whole list is
// compared in one EXPECT_EQ.
struct Device {
    int cuid, dev;
    std::uint32_t deviceNumber, zmfNumber;
    int controlUnit;

    bool operator==(const Device& other) const
    {
        return cuid == other.cuid && dev == other.dev && deviceNumber == other.deviceNumber &&
               zmfNumber == other.zmfNumber && controlUnit == other.controlUnit;
    }
};

// GoogleTest prints a mismatch through this operator. std::hex stays set on a stream, hence the
// return to std::dec before the ZMF number.
std::ostream& operator<<(std::ostream& out, const Device& d)
{
    return out << "{cuid " << d.cuid << ", dev " << d.dev << ", number " << std::hex << d.deviceNumber << std::dec
               << ", zmf " << d.zmfNumber << ", cu " << d.controlUnit << "}";
}

class DeviceListTest : public ::testing::Test {
protected:
    // mkdir makes one level at a time, so /var has to come before /var/log. The name must stay
    // "lib1", as trace() asks for that ring file.
    DeviceListTest()
    {
        for (const char* folder : {"/etc", "/var", "/var/log"}) {
            mkdir((dir.path() + folder).c_str(), 0755);
        }
        std::strcpy(library.name, "lib1");
    }

    // The body runs before the members are destroyed, so state and its allocator still exist when
    // the entries are freed.
    ~DeviceListTest() override { FreeDeviceList(state, library); }

    void process(const std::vector<Unit>& units, unsigned number = 0)
    {
        const auto frame = page(units);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(ProcessAttachmentPage(state, library, frame.data(), frame.size(), number), 0);
    }

    std::vector<Device> devices() const
    {
        std::vector<Device> result;
        for (DeviceEntry* d = library.devices; d != nullptr; d = d->next) {
            result.push_back({d->cuid, d->dev, d->deviceNumber, d->zmfNumber, d->controlUnit});
        }
        return result;
    }

    std::string trace() const { return RingFile::joined(state.ring.filePath("lib1", 1)); }

    TempDir dir;
    // Members are built in declaration order, so dir must stay above state, whose paths lie under
    // it.
    DaemonState state{DaemonOptions{}, DaemonPaths::under(dir.path())};
    Library library{};
};

// The number is the last three serial digits followed by the device: A12 and device 3 give 0xA123.
TEST_F(DeviceListTest, PlainDrivesAreNumberedFromTheirSerial)
{
    process({{1, "003592", "J1A", "13-00A12", 0x1000}});
    EXPECT_EQ(devices(), (std::vector<Device>{{1, 3, 0xA123, 0, 0}}));
    EXPECT_EQ(library.devicesKnown, 1);
    EXPECT_NE(trace().find("\tCUID(1) DEV(3), NUMBER(A123), ZMF(0), CONTROL UNIT(0)"), std::string::npos) << trace();
    EXPECT_NE(trace().find("\ttype 003592, model J1A, serial 13-00A12, plant 13"), std::string::npos);
    EXPECT_NE(trace().find("\tTotal devices 1"), std::string::npos);
}

// The last three characters, Z12, are not all hex digits, and with device 0 the whole number is 0.
TEST_F(DeviceListTest, SerialWithoutHexDigitsGivesZero)
{
    process({{1, "003592", "J1A", "13-XYZ12", 0x8000}});
    EXPECT_EQ(devices(), (std::vector<Device>{{1, 0, 0x0, 0, 0}}));
}

// For these models the bitmap gives only the highest device: 0x2000 is device 2, so 0, 1 and 2 are
// listed. An empty bitmap still yields device 0.
TEST_F(DeviceListTest, VirtualModelTakesEveryDeviceUpToTheHighest)
{
    process({{1, "003494", "VTS", "13-00001", 0x2000}, {2, "003494", "VT2", "13-00002", 0}});
    const auto list = devices();
    ASSERT_EQ(list.size(), 4u);
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(list[d].cuid, 1);
        EXPECT_EQ(list[d].dev, d);
    }
    EXPECT_EQ(list[3].cuid, 2);
    EXPECT_EQ(list[3].dev, 0);
}

// Units with the same type, model and serial share one ZMF number, and a new combination takes the
// next: ssids 2 and 3 get 1, ssid 4 gets 2, ssid 5 gets 3. Unlike the VTS model, only devices
// whose bit is set are listed, so the rows give 3 + 1 + 1 + 1 entries.
TEST_F(DeviceListTest, VirtualTapeServersAreCountedByUnit)
{
    process({{2, "007150", "W2Z", "13-00001", 0xE000},
             {3, "007150", "W2Z", "13-00001", 0x2000},
             {4, "007150", "W2Z", "13-00009", 0x2000},
             {5, "003592", "XYZ", "13-00010", 0x8000}});
    const auto list = devices();
    ASSERT_EQ(list.size(), 6u);
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(list[d].zmfNumber, 1u) << d;
        EXPECT_EQ(list[d].controlUnit, 1) << d;
    }
    EXPECT_EQ(list[3].zmfNumber, 1u); // same type, model and serial
    EXPECT_EQ(list[4].zmfNumber, 2u); // another serial
    EXPECT_EQ(list[5].zmfNumber, 3u); // model XYZ
    // ssid 2, dev 2 of a virtual tape server: 0xFF0000 | (1 << 7) | (2 & 0x0E) << 3 | (2 & 1)
    EXPECT_EQ(list[2].deviceNumber, 0xFF0000u | 0x80u | 0x10u);
}

// 0x0400 is device 5. Its low bit stays in place and the rest moves up three: 1 | 0x20 | 0x80 |
// 0xFF0000 = 0xFF00A1.
TEST_F(DeviceListTest, DeviceNumberOfAVirtualTapeServerDevice)
{
    process({{2, "007150", "W2Z", "13-00001", 0x2000 | 0x0400}});
    const auto list = devices();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].dev, 5);
    EXPECT_EQ(list[1].deviceNumber, (5u & 1) | ((5u & 0x0E) << 3) | (1u << 7) | 0xFF0000u);
}

// The mark applies to each device of a unit, so both entries of ssid 1 carry it, and neither entry
// of ssid 3 does.
TEST_F(DeviceListTest, ControlUnits)
{
    process({{1, "003590", "A60", "13-00001", 0xC000}, // device 1 present: control unit
             {2, "007250", "P1C", "13-00002", 0x8000}, // model P1C
             {3, "007252", "W2Z", "13-00003", 0xC000}, // W2Z without device 2: not one
             {4, "003592", "J1A", "13-00004", 0x8000}});
    const auto list = devices();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].controlUnit, 1);
    EXPECT_EQ(list[1].controlUnit, 1);
    EXPECT_EQ(list[2].controlUnit, 1);
    EXPECT_EQ(list[3].controlUnit, 0);
    EXPECT_EQ(list[4].controlUnit, 0);
    EXPECT_EQ(list[5].controlUnit, 0);
}

TEST_F(DeviceListTest, PageZeroReplacesLaterPagesAdd)
{
    process({{1, "003592", "J1A", "13-00001", 0x8000}});
    process({{2, "003592", "J1A", "13-00002", 0x8000}}, 1);
    EXPECT_EQ(devices().size(), 2u);
    process({{3, "003592", "J1A", "13-00003", 0x8000}}, 0);
    ASSERT_EQ(devices().size(), 1u);
    EXPECT_EQ(devices()[0].cuid, 3);
    // One live allocation shows that page 0 freed the two earlier entries and did not merely
    // unlink them.
    EXPECT_EQ(state.allocator.live(), 1);
}

// The frame is exactly ATTACHMENT_PAGE_END long, so one byte less already gives EINVAL, and no
// entry is added.
TEST_F(DeviceListTest, ShortFrameIsRefused)
{
    auto frame = page({{1, "003592", "J1A", "13-00001", 0x8000}});
    EXPECT_EQ(ProcessAttachmentPage(state, library, frame.data(), frame.size() - 1, 0), EINVAL);
    EXPECT_TRUE(devices().empty());
}

// Comparing the whole frame also proves that the binary bytes around the texts, ssid and bitmap
// among them, are left alone.
TEST_F(DeviceListTest, TextsConvertFromEbcdic)
{
    auto frame = page({{1, "003592", "J1A", "13-00A12", 0x1000}});
    for (std::size_t k = 0; k < ATTACHMENT_RECORD_COUNT; ++k) {
        std::uint8_t* record = frame.data() + ATTACHMENT_RECORDS + ATTACHMENT_RECORD_SIZE * k;
        AsciiToEbcdicCopy(record + 1, record + 1, 19);
    }
    ConvertAttachmentTexts(frame.data());
    EXPECT_EQ(frame, page({{1, "003592", "J1A", "13-00A12", 0x1000}}));
}

// Without a ZMF number the first two units are passed over and ssid 3, device 2 is taken. With
// number 1 the choice falls on that server's device; number 2 matches no unit and returns 19.
TEST_F(DeviceListTest, DefaultDeviceSkipsControlUnitsAndVirtualServers)
{
    process({{1, "003590", "A60", "13-00001", 0xC000},
             {2, "007150", "W2Z", "13-00002", 0x2000},
             {3, "003592", "J1A", "13-00003", 0x2000}});
    UserCommand plain{};
    EXPECT_EQ(SelectDefaultDevice(state, library, plain), 0);
    EXPECT_EQ(plain.cuid, 3);
    EXPECT_EQ(plain.dev, 2);
    UserCommand virtualServer{};
    virtualServer.zmfNumber = 1;
    EXPECT_EQ(SelectDefaultDevice(state, library, virtualServer), 0);
    EXPECT_EQ(virtualServer.cuid, 2);
    UserCommand otherServer{};
    otherServer.zmfNumber = 2;
    EXPECT_EQ(SelectDefaultDevice(state, library, otherServer), 19);
}

// The fallback is the fixed pair 1 and 0, although the only unit listed has ssid 4, and the call
// still returns 0.
TEST_F(DeviceListTest, DefaultDeviceWithOnlyControlUnits)
{
    process({{4, "003590", "A60", "13-00001", 0xC000}});
    UserCommand command{};
    EXPECT_EQ(SelectDefaultDevice(state, library, command), 0);
    EXPECT_EQ(command.cuid, 1);
    EXPECT_EQ(command.dev, 0);
    EXPECT_NE(trace().find("Default cuid 1 device 0 being used, no physical devices found"), std::string::npos);
}

// A match needs both the device number and the command's ZMF number, so zmfDevice is found with
// ZMF 1 and refused with ZMF 2. A plain drive is found with ZMF 0.
TEST_F(DeviceListTest, GetDeviceInfo)
{
    process({{1, "003592", "J1A", "13-00A12", 0x1000}, {2, "007150", "W2Z", "13-00002", 0x2000}});
    UserCommand command{};
    EXPECT_EQ(GetDeviceInfo(state, library, command, 0xA123), 0);
    EXPECT_EQ(command.cuid, 1);
    EXPECT_EQ(command.dev, 3);
    EXPECT_NE(trace().find("GetDeviceInfo: CUID(1), DEV(3), ZMF(0)"), std::string::npos);
    EXPECT_EQ(GetDeviceInfo(state, library, command, 0xBEEF), -1);
    const std::uint32_t zmfDevice = 0xFF0000 | 0x80 | 0x10; // ssid 2, dev 2
    UserCommand otherServer{};
    otherServer.zmfNumber = 2;
    EXPECT_EQ(GetDeviceInfo(state, library, otherServer, zmfDevice), -1);
    UserCommand sameServer{};
    sameServer.zmfNumber = 1;
    EXPECT_EQ(GetDeviceInfo(state, library, sameServer, zmfDevice), 0);
    EXPECT_EQ(sameServer.dev, 2);
}

} // namespace
