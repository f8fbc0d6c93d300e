/*
 * Checks the tape drive model at two levels. The first tests hand SCSI requests straight to a
 * drive built from state text and look at its replies, position, counters and saved text. The
 * SgFront tests send sg ioctls through the device table to a drive whose state lies in a temporary
 * file, and check how replies and errors are turned into header fields and errno. The last ones
 * cover the parsing of the table itself.
 */
#include "TapeDrive.h"

#include "BadStateLine.h"
#include "ServedDevices.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <scsi/sg.h>
#include <stdexcept>

namespace {

// Requests come from initiator 1 unless a test names another, which matters only for reservations;
// reservation() gives 0 when nobody holds the drive.
ScsiRequest request(std::vector<unsigned char> cdb, std::size_t allocation = 0, unsigned int initiator = 1)
{
    ScsiRequest r = cdbRequest(std::move(cdb), allocation);
    r.initiator = initiator;
    return r;
}

// TEST UNIT READY moves no data, so the tests use it to see whether an attention, fault or
// reservation is still in force.
const std::vector<unsigned char> TUR{0x00, 0, 0, 0, 0, 0};

// Builds a READ(6) with the length in bytes 2 to 4, high byte first. Byte 1 is 0, so the length
// counts bytes and not blocks: read6(8) asks for one block of up to 8 bytes.
std::vector<unsigned char> read6(unsigned int length)
{
    return {0x08,
            0,
            static_cast<unsigned char>(length >> 16),
            static_cast<unsigned char>(length >> 8),
            static_cast<unsigned char>(length),
            0};
}

TEST(TapeDrive, SavedStateReadsBackUnchanged)
{
    TapeDrive drive(TapeDrive::defaultState() + "attention 6 0x29 0x00\ntapealert 3 64\n"
                                                "fault 0x08 check 3 0x11 0x00 ili times 2\nfault any host 3\n");
    const std::string saved = drive.save();
    // Comparing two saves also covers the lines not searched for below, such as the fault for any
    // command.
    EXPECT_EQ(TapeDrive(saved).save(), saved);
    EXPECT_NE(saved.find("fault 0x08 check 3 0x11 0x00 ili times 2\n"), std::string::npos);
    EXPECT_NE(saved.find("tapealert 3 64\n"), std::string::npos);
}

class BadState : public testing::TestWithParam<BadLine> {};

TEST_P(BadState, NamesTheLine)
{
    // The bad line comes after a complete default state, so a case like the position beyond the
    // tape is judged against a drive that has a tape.
    expectRefused<TapeDrive>(TapeDrive::defaultState() + GetParam().line + "\n", GetParam().message);
}

// Several cases sit just past a limit: a width of 9 where 8 is the most, alert 65 of 64, and two
// sense bytes at offset 127, which would end at 129 in a block of 128.
INSTANTIATE_TEST_SUITE_P(
    TapeDrive, BadState,
    testing::Values(BadLine{"UnknownSetting", "colour blue", "unknown setting in line \"colour blue\""},
                    BadLine{"NotANumber", "position two", "not a number: \"two\""},
                    BadLine{"MissingValue", "loaded", "missing value in line \"loaded\""},
                    BadLine{"OddHex", "block abc", "odd number of hex digits"},
                    BadLine{"BadHex", "block zz", "not a hex digit"},
                    BadLine{"WideLogValue", "log 0x02 0x0003 9 1", "width must be 1 to 8"},
                    BadLine{"TapeAlertBeyond64", "tapealert 65", "1 to 64"},
                    BadLine{"SenseBytesBeyondTheBlock", "sensebytes 127 0000", "sense bytes beyond 128"},
                    BadLine{"PositionBeyondTheTape", "position 99", "beyond the tape"},
                    BadLine{"UnknownFault", "fault any explode 1", "unknown fault"},
                    BadLine{"FaultWord", "fault any host 3 sometimes", "unknown word \"sometimes\""}),
    badLineName);

TEST(TapeDrive, UnknownOperationsAreIllegalRequests)
{
    TapeDrive drive;
    const ScsiReply reply = drive.execute(request({0xE7, 0, 0, 0, 0, 0}));
    EXPECT_EQ(reply.status, ScsiStatus::CHECK_CONDITION);
    ASSERT_EQ(reply.sense.size(), 18u);
    // The whole byte is compared, so besides the illegal request key no flag may be set.
    EXPECT_EQ(reply.sense[2], 0x05);
    EXPECT_EQ(reply.sense[12], 0x20);
}

TEST(TapeDrive, ReadsBlocksFileMarksAndTheEndOfData)
{
    // Cuts the default state at its first block line and puts a small tape of its own there;
    // whatever followed that line is dropped too.
    TapeDrive drive(TapeDrive::defaultState().substr(0, TapeDrive::defaultState().find("block ")) +
                    "block 0102030405\nfilemark\n");
    ScsiReply r = drive.execute(request(read6(8), 8));
    // The 5-byte block is delivered although 8 bytes were asked for, and the reply is still a
    // check condition: length mismatch, with 8 - 5 = 3 in the last information byte.
    EXPECT_EQ(r.data, (std::vector<unsigned char>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.status, ScsiStatus::CHECK_CONDITION);
    EXPECT_EQ(r.sense[2], 0x20) << "length mismatch, no sense key";
    EXPECT_EQ(r.sense[6], 3) << "three bytes short";
    r = drive.execute(request(read6(8), 8));
    // Now the filemark flag alone is set, and the read has moved past the mark.
    EXPECT_EQ(r.sense[2], 0x80);
    EXPECT_EQ(r.sense[13], 0x01);
    r = drive.execute(request(read6(8), 8));
    EXPECT_EQ(r.sense[2], 0x08) << "blank check at the end of data";
    EXPECT_EQ(r.sense[13], 0x05);
    // One block and one filemark were passed; the read at the end of data does not move the
    // position.
    EXPECT_EQ(drive.position(), 2u);
}

TEST(TapeDrive, AnExactReadIsGoodAndCounted)
{
    TapeDrive drive(TapeDrive::defaultState().substr(0, TapeDrive::defaultState().find("block ")) + "block 0102\n");
    // Only the growth of the counter is checked, so the value in the default state does not
    // matter. It counts bytes: a 2-byte block adds 2.
    const std::uint64_t before = drive.logValue(0x0C, 0x0003);
    const ScsiReply r = drive.execute(request(read6(2), 2));
    EXPECT_EQ(r.status, ScsiStatus::GOOD);
    EXPECT_TRUE(r.sense.empty());
    EXPECT_EQ(drive.logValue(0x0C, 0x0003), before + 2);
}

TEST(TapeDrive, WriteReplacesWhatFollowsThePosition)
{
    TapeDrive drive;
    ScsiRequest w = request({0x0A, 0, 0, 0, 2, 0});
    w.dataOut = {0xAB, 0xCD};
    EXPECT_EQ(drive.execute(w).status, ScsiStatus::GOOD);
    // The write at the start of the tape drops everything the default tape held from there on,
    // leaving one block with the position after it.
    ASSERT_EQ(drive.tape().size(), 1u);
    EXPECT_EQ(drive.tape()[0].data, (std::vector<unsigned char>{0xAB, 0xCD}));
    EXPECT_EQ(drive.position(), 1u);
}

TEST(TapeDrive, ALoadLeavesAUnitAttentionThatInquiryDoesNotClear)
{
    // The added line takes the cartridge out of the default drive, so the load that follows is a
    // real change of medium.
    TapeDrive drive(TapeDrive::defaultState() + "loaded 0\n");
    EXPECT_EQ(drive.execute(request({0x1B, 0, 0, 0, 1, 0})).status, ScsiStatus::GOOD);
    EXPECT_EQ(drive.execute(request({0x12, 0, 0, 0, 36, 0}, 36)).status, ScsiStatus::GOOD);
    // The attention is still pending after the INQUIRY. This command fails with key 6 and code
    // 0x28, medium may have changed, and by reporting it clears it, so the next one is good.
    const ScsiReply attention = drive.execute(request(TUR));
    EXPECT_EQ(attention.status, ScsiStatus::CHECK_CONDITION);
    EXPECT_EQ(attention.sense[2], 0x06);
    EXPECT_EQ(attention.sense[12], 0x28);
    EXPECT_EQ(drive.execute(request(TUR)).status, ScsiStatus::GOOD);
}

TEST(TapeDrive, RequestSenseReturnsAndClearsTheAttention)
{
    TapeDrive drive;
    drive.reset();
    const ScsiReply sense = drive.execute(request({0x03, 0, 0, 0, 128, 0}, 128));
    ASSERT_EQ(sense.data.size(), 128u);
    // The attention comes as ordinary reply data here and not as the sense of a failed command.
    // Code 0x29 stands for a reset, where a load gives 0x28.
    EXPECT_EQ(sense.data[2], 0x06);
    EXPECT_EQ(sense.data[12], 0x29);
    EXPECT_EQ(sense.data[22], 0x80) << "the vendor bytes of a loaded cartridge";
    EXPECT_EQ(drive.execute(request(TUR)).status, ScsiStatus::GOOD);
}

TEST(TapeDrive, AReservationHoldsOffOtherInitiatorsButNotTheirInquiry)
{
    TapeDrive drive;
    EXPECT_EQ(drive.execute(request({0x16, 0, 0, 0, 0, 0}, 0, 1)).status, ScsiStatus::GOOD);
    EXPECT_EQ(drive.execute(request(TUR, 0, 2)).status, ScsiStatus::RESERVATION_CONFLICT);
    // A second initiator cannot take the reservation over either; only its INQUIRY gets through,
    // while the holder goes on working.
    EXPECT_EQ(drive.execute(request({0x16, 0, 0, 0, 0, 0}, 0, 2)).status, ScsiStatus::RESERVATION_CONFLICT);
    EXPECT_EQ(drive.execute(request({0x12, 0, 0, 0, 36, 0}, 36, 2)).status, ScsiStatus::GOOD);
    EXPECT_EQ(drive.execute(request(TUR, 0, 1)).status, ScsiStatus::GOOD);
    // A reset drops the reservation, whoever holds it.
    drive.reset();
    EXPECT_EQ(drive.reservation(), 0u);
}

TEST(TapeDrive, FaultsAreUsedUpByTheirTimes)
{
    TapeDrive drive(TapeDrive::defaultState() + "fault 0x00 status 0x08 times 2\nfault any host 7 times 1\n");
    // Operation 0x01 does not match the fault for 0x00, so it uses up the single fault for any
    // command. The next two TEST UNIT READY then meet only the busy fault, and the third finds
    // none left.
    EXPECT_EQ(drive.execute(request({0x01, 0, 0, 0, 0, 0})).hostStatus, 7u);
    EXPECT_EQ(drive.execute(request(TUR)).status, ScsiStatus::BUSY);
    EXPECT_EQ(drive.execute(request(TUR)).status, ScsiStatus::BUSY);
    EXPECT_EQ(drive.execute(request(TUR)).status, ScsiStatus::GOOD);
    // A fault that is used up disappears from the saved state, so it does not come back after a
    // reload.
    EXPECT_EQ(drive.save().find("fault"), std::string::npos);
}

TEST(TapeDrive, LogSenseHonoursAllocationAndParameterPointer)
{
    TapeDrive drive;
    ScsiReply r = drive.execute(request({0x4D, 0, 0x42, 0, 0, 0, 0, 0, 4, 0}, 4));
    // The allocation of 4 cuts the reply to its header, but the length in it stays that of the
    // whole page, 0x10 = 16 bytes, so a caller can learn how much to ask for.
    EXPECT_EQ(r.data, (std::vector<unsigned char>{0x02, 0x00, 0x00, 0x10}));
    // Bytes 5 and 6 hold the parameter pointer 0x0006, so the page starts at that parameter: 4
    // bytes of header and 4 of value make the page length 8.
    r = drive.execute(request({0x4D, 0, 0x42, 0, 0, 0, 0x06, 0x02, 0x00, 0}, 512));
    EXPECT_EQ(r.data, (std::vector<unsigned char>{0x02, 0, 0, 8, 0x00, 0x06, 0x00, 4, 0, 0, 0, 1}));
    // The top two bits of this byte select the kind of values and the low six the page: 0x55 is
    // 0x40 + 0x15.
    r = drive.execute(request({0x4D, 0, 0x55, 0, 0, 0, 0, 0x02, 0x00, 0}, 512));
    EXPECT_EQ(r.status, ScsiStatus::CHECK_CONDITION) << "page 0x15 is not served";
    r = drive.execute(request({0x4D, 0, 0x40, 0, 0, 0, 0, 0x02, 0x00, 0}, 512));
    ASSERT_GE(r.data.size(), 5u);
    EXPECT_EQ(r.data[4], 0x00) << "the supported pages list starts with itself";
}

TEST(TapeDrive, DumpBufferDescribedThenRead)
{
    TapeDrive drive(TapeDrive::defaultState() + "dump 70000\n");
    ScsiReply r = drive.execute(request({0x3C, 3, 0, 0, 0, 0, 0, 0, 4, 0}, 4));
    // 70000 is 0x011170, given in the last three bytes of the descriptor.
    EXPECT_EQ(r.data, (std::vector<unsigned char>{0x00, 0x01, 0x11, 0x70}));
    // Offset and length are both 0x010000 = 65536. Only 70000 - 65536 = 4464 bytes are left, so
    // the reply is short, and its first byte shows that the offset was used.
    r = drive.execute(request({0x3C, 1, 0, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0}, 65536));
    ASSERT_EQ(r.data.size(), 70000u - 65536u);
    EXPECT_EQ(r.data[0], TapeDrive::dumpByte(65536));
    EXPECT_EQ(drive.execute(request({0x3C, 1, 1, 0, 0, 0, 0, 0, 4, 0}, 4)).status, ScsiStatus::CHECK_CONDITION);
}

// Serves /dev/sg4 from a state file in a temporary directory. The file is written only after the
// device table is built, so the table must not need it before the first request.
class SgFront : public testing::Test {
protected:
    void SetUp() override { std::ofstream(dir.file("drive.state")) << TapeDrive::defaultState(); }

    int io(sg_io_hdr_t& h) { return devices.ioctl(*devices.find("/dev/sg4"), SG_IO, &h); }

    // Fills a header as a caller of SG_IO would; fields not set stay 0. It keeps only pointers, so
    // the command and data must outlive the call.
    sg_io_hdr_t header(unsigned char* cdb, unsigned char cdbLength, int direction, void* data, unsigned int length)
    {
        sg_io_hdr_t h{};
        h.interface_id = 'S';
        h.cmdp = cdb;
        h.cmd_len = cdbLength;
        h.dxfer_direction = direction;
        h.dxferp = data;
        h.dxfer_len = length;
        h.sbp = sense;
        h.mx_sb_len = sizeof sense;
        return h;
    }

    // Must stay declared before devices, whose initialiser uses the directory.
    TempDir dir;
    ServedDevices devices{ServedDevices::parseTable("/dev/sg4=tape:" + dir.file("drive.state")), 1, 30536};
    // Shorter than the 18 bytes of sense the drive gives, so that the cut to the caller's buffer
    // is tested.
    unsigned char sense[8] = {};
};

TEST_F(SgFront, AnswersVersionAndAddress)
{
    const ServedDevice& d = *devices.find("/dev/sg4");
    EXPECT_EQ(d.node, 4u);
    int version = 0;
    EXPECT_EQ(devices.ioctl(d, SG_GET_VERSION_NUM, &version), 0);
    EXPECT_EQ(version, 30536);
    sg_scsi_id id{};
    EXPECT_EQ(devices.ioctl(d, SG_GET_SCSI_ID, &id), 0);
    EXPECT_EQ(id.scsi_id, 3);
    EXPECT_EQ(id.scsi_type, 1);
    // A request the model does not know fails with ENOTTY, as it would with a driver.
    EXPECT_EQ(devices.ioctl(d, 0x5401, &id), -1);
    EXPECT_EQ(errno, ENOTTY);
}

TEST_F(SgFront, ShortDataLeaveAResidualAndSenseIsCutToTheBuffer)
{
    unsigned char cdb[6] = {0x08, 0, 0, 1, 0, 0};
    unsigned char data[256];
    sg_io_hdr_t h = header(cdb, 6, SG_DXFER_FROM_DEV, data, sizeof data);
    ASSERT_EQ(io(h), 0);
    // The length bytes 0, 1, 0 ask for 256 bytes and the first default block has 80, so 176 are
    // left over.
    EXPECT_EQ(h.resid, 256 - 80);
    EXPECT_EQ(h.status, 0x02);
    // The masked status is the status shifted right by one bit: 0x02 becomes 0x01.
    EXPECT_EQ(h.masked_status, 0x01);
    EXPECT_EQ(h.sb_len_wr, 8);
    EXPECT_EQ(h.driver_status & 0x08, 0x08);
    EXPECT_EQ(h.info & SG_INFO_CHECK, SG_INFO_CHECK);
    EXPECT_EQ(sense[2], 0x20);
}

TEST_F(SgFront, RefusesMalformedHeaders)
{
    unsigned char cdb[6] = {};
    sg_io_hdr_t h = header(cdb, 6, SG_DXFER_NONE, nullptr, 0);
    h.interface_id = 'Q';
    EXPECT_EQ(io(h), -1);
    EXPECT_EQ(errno, EINVAL);
    // Each header breaks one rule: a command longer than 16 bytes here, and below a transfer of 16
    // bytes without a buffer.
    h = header(cdb, 17, SG_DXFER_NONE, nullptr, 0);
    EXPECT_EQ(io(h), -1);
    h = header(cdb, 6, SG_DXFER_FROM_DEV, nullptr, 16);
    EXPECT_EQ(io(h), -1);
}

TEST_F(SgFront, AStateThatCannotBeReadFailsTheRequest)
{
    // The file is spoilt after the device table was built, yet the request must notice it: the
    // caller gets EIO and the reason goes to stderr.
    std::ofstream(dir.file("drive.state"), std::ios::app) << "nonsense\n";
    unsigned char cdb[6] = {};
    sg_io_hdr_t h = header(cdb, 6, SG_DXFER_NONE, nullptr, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(io(h), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown setting in line \"nonsense\""), std::string::npos);
}

struct TableCase {
    const char* name;
    std::string table;
};

class BadTable : public testing::TestWithParam<TableCase> {};

TEST_P(BadTable, IsRefused)
{
    EXPECT_THROW(ServedDevices::parseTable(GetParam().table), std::invalid_argument);
}

// Each entry needs a path, a kind and a state file. A comma at the end starts a second, empty
// entry and is refused too.
INSTANTIATE_TEST_SUITE_P(ServedDevices, BadTable,
                         testing::Values(TableCase{"NoKind", "/dev/sg0=/tmp/x"}, TableCase{"NoPath", "=tape:/tmp/x"},
                                         TableCase{"NoStateFile", "/dev/sg0=tape:"},
                                         TableCase{"EmptyKind", "/dev/sg0=:/tmp/x"},
                                         TableCase{"EmptySecondEntry", "/dev/sg0=tape:/tmp/x,"}),
                         [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(ServedDevicesTable, ReadsSeveralEntries)
{
    const std::vector<ServedDevice> d = ServedDevices::parseTable("/dev/sg1=tape:/a,/dev/sg12=tape:/b:c");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].path, "/dev/sg12");
    EXPECT_EQ(d[1].kind, "tape");
    // The first colon after the equals sign ends the kind; later ones belong to the file name. The
    // node 12 comes from the digits at the end of the path.
    EXPECT_EQ(d[1].stateFile, "/b:c");
    EXPECT_EQ(d[1].node, 12u);
    // An empty table is valid and serves nothing, unlike an empty entry within a table.
    EXPECT_TRUE(ServedDevices::parseTable("").empty());
}

} // namespace
