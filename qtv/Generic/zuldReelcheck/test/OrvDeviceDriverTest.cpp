// The tape-driver wrapper: sense conversion, record lengths, open and the
// exceptions of failed requests, against a scripted driver and the model.
#include "OrvDeviceDriver.h"
#include "ModelDeviceIo.h"
#include "OrvDriverRecords.h"
#include "TapeDrive.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

TEST(SenseFromRecord, MovesEachBitFieldToItsFixedFormatPlace)
{
    orv_request_sense r{};
    // The record numbers its bit fields from the low end: bit 0 of 0xE1 is valid and the seven
    // bits above hold 0x70. Fixed format wants valid on top, so the byte becomes 0x80 | 0x70 =
    // 0xF0.
    r.valid_err_code = 0xE1; // valid, err_code 0x70
    r.segnum = 0x11;
    // The key sits in the high nibble here and in the low one in fixed format, while eom moves
    // from bit 1 to bit 6: 0x62 becomes 0x40 | 0x06 = 0x46.
    r.flags_key = 0x62; // key 6, eom
    // Multi-byte numbers must come out with the high byte first whatever the host's byte order,
    // hence 0, 0, 1, 0 in bytes 3 to 6.
    r.info = 0x00000100;
    r.addlen = 0x0A;
    r.cmdinfo = 0x01020304;
    r.asc = 0x28;
    r.ascq = 0x01;
    r.fru = 0x07;
    // Bits 0, 1 and 4 move to bits 7, 6 and 3: 0x80 | 0x40 | 0x08 = 0xC8.
    r.sksv_cd_bpv_sim = 0x13; // sksv, cd, bpv
    r.field[0] = 0xAB;
    r.field[1] = 0xCD;
    r.vendor[0] = 0x55;
    // Vendor bytes start at 18, so index 108 lands at 126, and the last of the 128 bytes stays
    // zero.
    r.vendor[108] = 0x66;
    const SenseError s = senseFromRecord(r);
    EXPECT_EQ(s.bufferLength, 128u);
    EXPECT_EQ(s.buffer[0], 0xF0);
    EXPECT_EQ(s.buffer[1], 0x11);
    EXPECT_EQ(s.buffer[2], 0x46);
    EXPECT_EQ(std::vector<unsigned char>(s.buffer + 3, s.buffer + 7), (std::vector<unsigned char>{0, 0, 1, 0}));
    EXPECT_EQ(s.buffer[7], 0x0A);
    EXPECT_EQ(std::vector<unsigned char>(s.buffer + 8, s.buffer + 12), (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_EQ(s.buffer[12], 0x28);
    EXPECT_EQ(s.buffer[13], 0x01);
    EXPECT_EQ(s.buffer[14], 0x07);
    EXPECT_EQ(s.buffer[15], 0xC8);
    EXPECT_EQ(s.buffer[16], 0xAB);
    EXPECT_EQ(s.buffer[17], 0xCD);
    EXPECT_EQ(s.buffer[18], 0x55);
    EXPECT_EQ(s.buffer[126], 0x66);
    EXPECT_EQ(s.buffer[127], 0);
}

TEST(SenseFromRecord, FileMarkLengthAndSimBits)
{
    orv_request_sense r{};
    // Bits 0, 2 and 3 go to 0x80, 0x20 and 0x10, which gives 0xB0 with key 0.
    r.flags_key = 0x05 | 0x08; // fm, ili, reserved
    // The three top bits become the three low ones, so 0xE0 turns into 0x07.
    r.sksv_cd_bpv_sim = 0xE0;  // sim 7
    const SenseError s = senseFromRecord(r);
    EXPECT_EQ(s.buffer[2], 0xB0);
    EXPECT_EQ(s.buffer[15], 0x07);
}

// Answers the log-sense request with a page of a given length field.
class ScriptedDriver : public DeviceIo {
public:
    unsigned int pageLength = 0;
    int opens = 0;
    // The comma operator counts the call and then returns 5 as the descriptor.
    int open(const char*, int) override { return ++opens, 5; }
    int close(int) override { return 0; }
    ssize_t read(int, void*, std::size_t) override { return -1; }
    int ioctl(int, unsigned long request, void* argument) override
    {
        if (request != ORV_LOG_SENSE) {
            errno = ENOTTY;
            return -1;
        }
        orv_log_sense_page& page = *static_cast<orv_log_sense_page*>(argument);
        // The wrapper has to clear these request fields itself; leftover stack bytes would show
        // here.
        EXPECT_EQ(page.len, 0);
        EXPECT_EQ(page.parm_pointer, 0);
        page.data[0] = page.page_code;
        // Bytes 2 and 3 hold the page length, high byte first, and do not count the four header
        // bytes.
        page.data[2] = static_cast<std::uint8_t>(pageLength >> 8);
        page.data[3] = static_cast<std::uint8_t>(pageLength);
        return 0;
    }
};

TEST(OrvDeviceDriver, LogPageLengthIsThePageWithItsHeaderUpTo1024)
{
    ScriptedDriver io;
    OrvDeviceDriver driver(io);
    driver.open("/dev/IBMtape0");
    // 0x0190 is 400, and with the four header bytes the wrapper reports 404.
    io.pageLength = 0x0190;
    EXPECT_EQ(driver.logsense(0x0C).length, 404u);
    // 2000 + 4 would be 2004, more than the page buffer, so the reported length stops at 1024.
    io.pageLength = 2000;
    const LogsensePage page = driver.logsense(0x2E);
    EXPECT_EQ(page.length, 1024u);
    EXPECT_EQ(page.data[0], 0x2E);
}

TEST(OrvDeviceDriver, OpeningAnOpenDriverChangesNothing)
{
    ScriptedDriver io;
    OrvDeviceDriver driver(io);
    driver.open("/dev/IBMtape0");
    // Another path on purpose: the second open neither switches devices nor reaches the driver, so
    // the count stays at 1.
    driver.open("/dev/IBMtape1");
    EXPECT_EQ(io.opens, 1);
    EXPECT_TRUE(driver.isOpen());
    driver.close();
    EXPECT_FALSE(driver.isOpen());
}

class DriverOnModel : public testing::Test {
protected:
    ModelDeviceIo io(const std::string& extra)
    {
        // The extra lines come after the default state, so a test names only what differs from a
        // normal drive.
        std::ofstream(dir.file("drive.state")) << TapeDrive::defaultState() << extra;
        return ModelDeviceIo(
            ServedDevices(ServedDevices::parseTable("/dev/IBMtape0=orvtape:" + dir.file("drive.state")), 1,
                          ServedDevices::DEFAULT_SG_VERSION));
    }
    TempDir dir;
};

TEST_F(DriverOnModel, AFailingReserveThrowsTheDrivesSense)
{
    // The fault line names the operation code 0x16, then sense key 5 with asc 0x24 and ascq 0x00,
    // the values the exception must hand on.
    ModelDeviceIo model = io("fault 0x16 check 5 0x24 0x00\n");
    OrvDeviceDriver driver(model);
    driver.open("/dev/IBMtape0");
    try {
        driver.reserve();
        FAIL() << "reserve passed";
    } catch (const ScsiException& e) {
        EXPECT_EQ(e.key(), 5);
        EXPECT_EQ(e.asc(), 0x24);
        EXPECT_EQ(e.ascq(), 0x00);
        EXPECT_EQ(e.bufferLength, 128u);
    }
}

TEST_F(DriverOnModel, InquiryTakesFieldsByteForByte)
{
    ModelDeviceIo model = io("vendor AB\nproduct XY\n");
    OrvDeviceDriver driver(model);
    driver.open("/dev/IBMtape0");
    const InquiryData data = driver.inquiry();
    // Both names come back eight characters wide with their padding blanks kept; nothing is
    // trimmed.
    EXPECT_EQ(data.vendor, "AB      ");
    EXPECT_EQ(data.product, "XY      ");
    EXPECT_EQ(data.vendorSpecific, "1.07");
    const InquiryPage page = driver.inquiryPage(0x80);
    EXPECT_EQ(page.length, 255u);
    // The page data is plain char, which may be signed, so the expected byte is cast to the same
    // type before comparing.
    EXPECT_EQ(page.data[1], static_cast<char>(0x80));
    EXPECT_EQ(std::string(page.data + 4, 12), "RC0001234567");
}

TEST_F(DriverOnModel, TapeOperationsReachTheDrive)
{
    ModelDeviceIo model = io("position 2\n");
    OrvDeviceDriver driver(model);
    driver.open("/dev/IBMtape0");
    driver.rewind();
    EXPECT_EQ(driver.erase(), 0);
    driver.unload();
    std::ifstream in(dir.file("drive.state"));
    // The state file is parsed afresh, so this checks what the model stored and not what the
    // driver object remembers.
    const TapeDrive drive(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_TRUE(drive.tape().empty());
    EXPECT_FALSE(drive.loaded());
    // With the tape unloaded the drive is not ready, and the wrapper reports that as an exception,
    // not as a return value.
    EXPECT_THROW(driver.tur(), ScsiException);
    driver.load();
    EXPECT_EQ(driver.tapeOp(99), -1) << "an operation the driver does not know";
}

TEST_F(DriverOnModel, AnOpenThatFailsCarriesItsErrno)
{
    ModelDeviceIo model = io("");
    OrvDeviceDriver driver(model);
    try {
        // Only IBMtape0 is in the served table, so the model's open fails with ENOENT, and the
        // exception must keep that number and its text.
        driver.open("/dev/IBMtape7");
        FAIL() << "opened";
    } catch (const OpenException& e) {
        EXPECT_EQ(e.error, ENOENT);
        EXPECT_EQ(e.errorString, std::strerror(ENOENT));
    }
}

} // namespace
