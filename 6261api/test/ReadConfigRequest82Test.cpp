/*
 * Checks the answer to a configuration request: a response of 32 fixed-size drive records,
 * followed by a header-only online message that carries the next id. The first tests build
 * responses directly and try the two static helpers that turn a serial and a drive type into
 * record text. The fixture tests script a server that reports the drive count and lists drives in
 * ranges of 32, then request a page and compare both frames completely. Pages count from 0, while
 * drive numbers, which are also the subsystem ids, count from 1.
 */
#include "ReadConfigRequest82.h"
#include "EmulatorConfig.h"

#include "ExpectedFrame.h"
#include "LMOnlineResponse54.h"
#include "OrderFixture.h"
#include "ReadConfigResponse83.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = ExpectedFrame::Bytes;

// Record k begins at 29 + 23 * k, so record 31 begins at 742 and ends with byte 764.
constexpr std::size_t RECORDS = 29;
// The sum of 1 byte subsystem id, 6 type, 3 model, 8 serial, 2 for the characters 13, 2 device
// bits and 1 compat.
constexpr std::size_t RECORD_SIZE = 23;

// A record without a drive: ssid 0, 19 EBCDIC blanks, no devices, compat 0.
Bytes emptyRecord()
{
    // Filling with blanks first and then clearing the number fields leaves the blanks at offsets 1
    // to 19.
    Bytes r(23, 0x40);
    r[0] = 0;
    r[20] = r[21] = r[22] = 0;
    return r;
}

// The texts must have 6, 3 and 8 characters. Nothing here pads or cuts them, so another length
// would shift the bytes behind and spoil the 23-byte record.
Bytes driveRecord(std::uint8_t ssid, const std::string& type, const std::string& model, const std::string& sn)
{
    Bytes r;
    r.push_back(ssid);
    for (const std::string& text : {type, model, sn}) {
        const Bytes e = ExpectedFrame::toEbcdic(text);
        r.insert(r.end(), e.begin(), e.end());
    }
    // The characters 13 in EBCDIC, the device bits of a single device, and compat 1.
    r.insert(r.end(), {0xF1, 0xF3, 0x80, 0x00, 0x01});
    return r;
}

// The response frame of a library of sequence number 2 with every record
// empty; the test puts its drive records in.
ExpectedFrame configResponse(std::uint8_t origin, std::uint8_t destination, std::uint32_t messageId, std::uint8_t page,
                             std::uint8_t maxPages, std::uint32_t requestId)
{
    // The records end at 29 + 32 * 23 = 765, two more than the length given here, which leaves out
    // the first two bytes.
    ExpectedFrame f(763, 0x83, origin, destination, 0xFF, messageId);
    // maxPages is the index of the last page and not the number of pages: 40 drives give 1, and
    // 260 drives give 8.
    f.byteAt(5, 1).byteAt(6, page).byteAt(7, maxPages);
    f.number(20, 4, requestId);
    // The sequence number as five EBCDIC digits, 00002.
    f.raw(24, {0xF0, 0xF0, 0xF0, 0xF0, 0xF2});
    for (std::size_t k = 0; k < 32; ++k) {
        f.raw(RECORDS + RECORD_SIZE * k, emptyRecord());
    }
    return f;
}

TEST(ReadConfigResponse83, ConstructorLeavesEveryRecordWithoutADrive)
{
    ReadConfigResponse83 r(getLibrarySequenceNumber());
    r.execute();
    ExpectedFrame f = configResponse(0, 0, 0, 0, 0, 0);
    // configResponse describes a frame that a request has sent. In a response built by hand, bytes
    // 2 and 5 are still zero, so both are set back before the comparison.
    f.bytes[2] = 0;
    f.bytes[5] = 0;
    EXPECT_EQ(ExpectedFrame::of(r), f.bytes);
}

TEST(ReadConfigResponse83, SubsystemRecordFieldByField)
{
    struct Case {
        const char* name;
        int i, ssid, numDevs;
        const char* type;
        const char* model;
        std::string sn;
        std::size_t record;
        Bytes bytes;
    };
    // Devices are marked from the high bit down across two bytes: 1 gives 80 00, 8 gives FF 00, 9
    // gives FF 80, and 40 is capped at 16, which gives FF FF. Index 33 lands in record 33 % 32 =
    // 1, and ssid 0x141 keeps only 0x41. Type 0072520 loses its seventh character, while model A
    // is filled up with NULs and not with blanks.
    const Case cases[] = {
        {"one device", 0, 1, 1, "007252", "S1C", "78-A1234", 0, {0x01, 0xF0, 0xF0, 0xF7, 0xF2, 0xF5, 0xF2, 0xE2,
                                                                 0xF1, 0xC3, 0xF7, 0xF8, 0x60, 0xC1, 0xF1, 0xF2,
                                                                 0xF3, 0xF4, 0xF1, 0xF3, 0x80, 0x00, 0x01}},
        {"eight devices fill the first byte", 5, 6, 8, "007250", "P1C", "12-34567", 5, {0x06, 0xF0, 0xF0, 0xF7, 0xF2,
                                                                                        0xF5, 0xF0, 0xD7, 0xF1, 0xC3,
                                                                                        0xF1, 0xF2, 0x60, 0xF3, 0xF4,
                                                                                        0xF5, 0xF6, 0xF7, 0xF1, 0xF3,
                                                                                        0xFF, 0x00, 0x01}},
        {"nine devices reach the second byte", 31, 32, 9, "007252", "W22", "12-34567", 31, {0x20, 0xF0, 0xF0, 0xF7,
                                                                                            0xF2, 0xF5, 0xF2, 0xE6,
                                                                                            0xF2, 0xF2, 0xF1, 0xF2,
                                                                                            0x60, 0xF3, 0xF4, 0xF5,
                                                                                            0xF6, 0xF7, 0xF1, 0xF3,
                                                                                            0xFF, 0x80, 0x01}},
        {"at most 16 devices counted", 2, 3, 40, "007252", "S1C", "12-34567", 2, {0x03, 0xF0, 0xF0, 0xF7, 0xF2, 0xF5,
                                                                                  0xF2, 0xE2, 0xF1, 0xC3, 0xF1, 0xF2,
                                                                                  0x60, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7,
                                                                                  0xF1, 0xF3, 0xFF, 0xFF, 0x01}},
        {"no devices", 2, 3, 0, "007252", "S1C", "12-34567", 2, {0x03, 0xF0, 0xF0, 0xF7, 0xF2, 0xF5, 0xF2, 0xE2,
                                                                 0xF1, 0xC3, 0xF1, 0xF2, 0x60, 0xF3, 0xF4, 0xF5,
                                                                 0xF6, 0xF7, 0xF1, 0xF3, 0x00, 0x00, 0x01}},
        {"index modulo 32, ssid in its low byte", 33, 0x141, 1, "007252", "S1C", "12-34567", 1, {0x41, 0xF0, 0xF0, 0xF7,
                                                                                                 0xF2, 0xF5, 0xF2, 0xE2,
                                                                                                 0xF1, 0xC3, 0xF1, 0xF2,
                                                                                                 0x60, 0xF3, 0xF4, 0xF5,
                                                                                                 0xF6, 0xF7, 0xF1, 0xF3,
                                                                                                 0x80, 0x00, 0x01}},
        {"texts cut, short model and serial NULs kept",
         4,
         5,
         1,
         "0072520",
         "A",
         std::string("\0\0-\0\0"
                     "123",
                     8),
         4,
         {0x05, 0xF0, 0xF0, 0xF7, 0xF2, 0xF5, 0xF2, 0xC1, 0x00, 0x00, 0x00, 0x00,
          0x60, 0x00, 0x00, 0xF1, 0xF2, 0xF3, 0xF1, 0xF3, 0x80, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        ReadConfigResponse83 r(getLibrarySequenceNumber());
        // The serial is passed without a length and may begin with NULs, so setSubsystem cannot
        // treat it as a C string. The text behind the pointer has to be eight bytes long.
        r.setSubsystem(c.i, c.ssid, c.numDevs, c.type, c.model, c.sn.data());
        r.execute();
        // The expected frame is an untouched response with only the 23 bytes of one record
        // replaced, so a setter that also changed a neighbouring record or the header would fail
        // here.
        ReadConfigResponse83 untouched(getLibrarySequenceNumber());
        untouched.execute();
        Bytes expected = ExpectedFrame::of(untouched);
        const std::size_t at = RECORDS + RECORD_SIZE * c.record;
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<long>(at));
        EXPECT_EQ(ExpectedFrame::of(r), expected) << c.name;
    }
}

TEST(ReadConfigResponse83, HeaderSetters)
{
    ReadConfigResponse83 r(getLibrarySequenceNumber());
    r.setReqMessageId(0xC8000102u);
    r.setELsn("12345");
    r.execute();
    const Bytes got = ExpectedFrame::of(r);
    // The id stands with its high byte first, and setELsn replaces the sequence number that the
    // constructor was given.
    EXPECT_EQ(Bytes(got.begin() + 20, got.begin() + 29), (Bytes{0xC8, 0x00, 0x01, 0x02, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5}));
}

TEST(LMOnlineResponse54, HeaderOnly)
{
    LMOnlineResponse54 r;
    r.execute();
    ExpectedFrame f(18, 0x54, 0, 0, 0xFF, 0);
    // This response was built by hand and not sent by a request, so byte 2 is still zero, unlike
    // in the frames that online describes.
    f.bytes[2] = 0;
    EXPECT_EQ(ExpectedFrame::of(r), f.bytes);
}

TEST(ReadConfigRequest82, SerialText)
{
    struct Case {
        const char* serial;
        std::string text;
    };
    // The last seven characters count, split into two and five by a hyphen: 0000078A1234 is cut to
    // 78A1234 and becomes 78-A1234. Shorter serials are right-aligned behind NULs, and null is
    // treated like an empty text. The explicit length 8 keeps the NULs in the string, and the
    // literals are split so that a following digit is not read as part of an octal escape.
    const Case cases[] = {
        {"0000078A1234", "78-A1234"},
        {"1234567", "12-34567"},
        {"123456", std::string("\0"
                               "1-23456",
                               8)},
        {"12345", std::string("\0\0-12345", 8)},
        {"123", std::string("\0\0-\0\0"
                            "123",
                            8)},
        {"", std::string("\0\0-\0\0\0\0\0", 8)},
        {nullptr, std::string("\0\0-\0\0\0\0\0", 8)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadConfigRequest82::serialText(c.serial), c.text) << (c.serial ? c.serial : "null");
    }
}

TEST(ReadConfigRequest82, DriveClassification)
{
    struct Case {
        const char* server;
        bool known;
        std::string type, model;
    };
    // The leading zero and the case of the letters do not matter on input, but the type comes back
    // with six digits and the model in capitals. The whole name has to match: 7252W2 is one
    // character short and 07252W221 one too long, so both are unknown.
    const Case cases[] = {
        {"07250P1C", true, "007250", "P1C"}, {"7250P1C", true, "007250", "P1C"},  {"07250Q1C", true, "007250", "Q1C"},
        {"7250q1c", true, "007250", "Q1C"},  {"07250R1C", true, "007250", "R1C"}, {"7250R1C", true, "007250", "R1C"},
        {"07252S1C", true, "007252", "S1C"}, {"7252S1C", true, "007252", "S1C"},  {"07252W21", true, "007252", "W21"},
        {"7252W21", true, "007252", "W21"},  {"07252w22", true, "007252", "W22"}, {"7252w22", true, "007252", "W22"},
        {"07252W23", true, "007252", "W23"}, {"7252W23", true, "007252", "W23"},  {"XYZ", false, "", ""},
        {"7252W2", false, "", ""},           {"07252W221", false, "", ""},        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        const char* type = nullptr;
        const char* model = nullptr;
        ASSERT_EQ(ReadConfigRequest82::classifyDrive(c.server, type, model), c.known) << c.server;
        // After a miss the pointers may still be null, and a std::string must not be built from a
        // null pointer.
        if (c.known) {
            EXPECT_EQ(std::string(type), c.type) << c.server;
            EXPECT_EQ(std::string(model), c.model) << c.server;
        }
    }
}

// A drive record of the server's drive listing.
std::string driveText(const std::string& name, const std::string& type, const std::string& serial)
{
    // Name, type and serial are the fields that vary; the rest is the same for each drive and only
    // fills the listing's columns.
    return "text[\"" + name + "\" \"IBM\" \"" + type + "\" \"" + serial +
           "\" \"LIB1\" \"DG1\" \"\" \"empty\" \"false\" \"false\" \"0\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\"]";
}

struct Drive {
    std::string type;
    std::string serial;
};

// Rules that answer the count and one listing per page of 32.
std::string driveRules(const std::vector<Drive>& drives, std::size_t pages)
{
    // The words after "on" serve as a pattern, so brackets and dots are escaped to match
    // literally.
    std::string script = "on reportmode\\[number\\] report\\[Drive\\.\"DriveName\"\\]\n  success text[\"" +
                         std::to_string(drives.size()) + "\"]\nend\n";
    for (std::size_t page = 0; page < pages; ++page) {
        // Page 0 asks for drives 1 to 32 and page 1 for 33 to 64. The rule has to name the full
        // range even when fewer drives are left.
        const std::size_t first = page * 32 + 1;
        script += "on number\\[" + std::to_string(first) + "\\.\\." + std::to_string(first + 31) + "\\]\n  success";
        // The second limit ends the last page early: with 40 drives, the range 33 to 64 lists only
        // 33 to 40.
        for (std::size_t k = first; k <= first + 31 && k <= drives.size(); ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "DRV%03zu", k);
            script += " " + driveText(name, drives[k - 1].type, drives[k - 1].serial);
        }
        script += "\nend\n";
    }
    return script;
}

class ReadConfigRequest82Host : public OrderFixture {
protected:
    static constexpr std::uint8_t ORIGIN = 1;
    static constexpr std::uint8_t DESTINATION = 3;
    static constexpr std::uint32_t REQUEST_ID = 0x01000042u;

    void SetUp() override
    {
        OrderFixture::SetUp();
        HostManager().addHost("HOSTA");
    }

    // The two answers to a request for `page`, and the message id the first
    // of them should carry.
    std::vector<Frame> readPage(std::uint8_t page, std::uint32_t& firstId)
    {
        // Read before execute, because sending the answers uses up ids. The configuration response
        // takes this id and the online message the one after it.
        firstId = link.hostTable().getLastMessageId(ORIGIN) + 1;
        const Frame request = LmTestHost::frame(0x82, {}, ORIGIN, DESTINATION, REQUEST_ID, 0, page);
        ReadConfigRequest82 r(request.data(), static_cast<unsigned>(request.size()), HOST, 40000);
        r.setHostLink(&link);
        // An EXPECT and not an ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(r.execute(), 0);
        return answers(2);
    }

    static Bytes online(std::uint32_t id) { return ExpectedFrame(18, 0x54, ORIGIN, DESTINATION, 0xFF, id).bytes; }
};

TEST_F(ReadConfigRequest82Host, FortyDrivesInTwoPages)
{
    struct Kind {
        const char* server;
        const char* type;
        const char* model;
    };
    // The last two take the configured type and model.
    const Kind kinds[] = {
        {"07252S1C", "007252", "S1C"}, {"7252w22", "007252", "W22"}, {"7250P1C", "007250", "P1C"},
        {"03592E08", "007250", "ABC"}, {"XYZ", "007250", "ABC"},
    };
    std::vector<Drive> drives;
    // k % 5 mixes the kinds across both pages: drive 1 takes kinds[1] and drive 5 takes kinds[0].
    // The serial differs per drive as well, so swapped records would show; drive 7 has
    // 0000007A0007, which is reported as 07-A0007.
    for (int k = 1; k <= 40; ++k) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "00000%02dA%04d", k, k);
        drives.push_back({kinds[k % 5].server, serial});
    }
    // A fatal failure inside start would only leave start itself; the macro makes it end the test
    // too.
    ASSERT_NO_FATAL_FAILURE(start(driveRules(drives, 2), "drivetype=7250\ndrivemodel=ABC\n"));

    for (std::uint8_t page = 0; page < 2; ++page) {
        std::uint32_t id = 0;
        const std::vector<Frame> got = readPage(page, id);
        ASSERT_EQ(got.size(), 2u) << "page " << int(page);
        ExpectedFrame expected = configResponse(ORIGIN, DESTINATION, id, page, 1, REQUEST_ID);
        const int first = page * 32 + 1;
        // Ids run on from page to page while record positions start again: page 1 holds drives 33
        // to 40 in records 0 to 7, and its records 8 to 31 have to stay empty.
        for (int k = first; k <= first + 31 && k <= 40; ++k) {
            char sn[16];
            std::snprintf(sn, sizeof sn, "%02d-A%04d", k, k);
            expected.raw(RECORDS + RECORD_SIZE * static_cast<std::size_t>(k - first),
                         driveRecord(static_cast<std::uint8_t>(k), kinds[k % 5].type, kinds[k % 5].model, sn));
        }
        EXPECT_EQ(got[0], expected.bytes) << "page " << int(page);
        EXPECT_EQ(got[1], online(id + 1)) << "page " << int(page);
    }
    const std::string log = trace();
    EXPECT_NE(log.find("Start-ReadConfig"), std::string::npos);
    EXPECT_NE(log.find("Drive type: 7252w22"), std::string::npos);
    // A drive that takes the configured type and model is named in the trace, since its record no
    // longer shows what the server reported.
    EXPECT_NE(log.find("Drive type XYZ not recognized using default"), std::string::npos);
    EXPECT_NE(log.find("End-ReadConfig"), std::string::npos);
}

TEST_F(ReadConfigRequest82Host, DrivesWhoseIdWouldNotFitItsByteAreLeftOut)
{
    // Eight pages end at drive 256, so 260 drives need a ninth listing. All drives are alike
    // because only their numbers matter here.
    std::vector<Drive> drives(260, Drive{"07252S1C", "0000078A1234"});
    ASSERT_NO_FATAL_FAILURE(start(driveRules(drives, 9)));

    std::uint32_t id = 0;
    std::vector<Frame> got = readPage(7, id);
    ASSERT_EQ(got.size(), 2u);
    ExpectedFrame expected = configResponse(ORIGIN, DESTINATION, id, 7, 8, REQUEST_ID);
    // Page 7 covers drives 225 to 256, but 256 does not fit a byte and would be cut to 0. The loop
    // stops at 255, so record 31 is expected empty.
    for (int k = 225; k <= 255; ++k) {
        expected.raw(RECORDS + RECORD_SIZE * static_cast<std::size_t>(k - 225),
                     driveRecord(static_cast<std::uint8_t>(k), "007252", "S1C", "78-A1234"));
    }
    EXPECT_EQ(got[0], expected.bytes) << "drive 256 would read as a record without a drive";

    got = readPage(8, id);
    ASSERT_EQ(got.size(), 2u);
    // Cut to a byte, 257 would become 1. The page is therefore empty, yet the last page index is
    // still 8, because it follows from the drive count and not from the drives reported.
    EXPECT_EQ(got[0], configResponse(ORIGIN, DESTINATION, id, 8, 8, REQUEST_ID).bytes)
        << "drives 257-260 would stand under the ids of drives 1-4";
    EXPECT_EQ(got[1], online(id + 1));

    const std::string log = trace();
    // The first and the last of the five drives left out.
    for (const char* line : {"drive DRV256 not reported: subsystem id 256 does not fit its byte",
                             "drive DRV260 not reported: subsystem id 260 does not fit its byte"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

TEST_F(ReadConfigRequest82Host, ServerErrorsStillAnswerBothFrames)
{
    const std::string count40 = "on reportmode\\[number\\]\n  success text[\"40\"]\nend\n";
    const std::string countFails = "on reportmode\\[number\\]\n  error text[\"VRZ1402E offline\"]\nend\n";
    const std::string listFails = "on number\\[1\\.\\.32\\]\n  error text[\"VRZ1402E offline\"]\nend\n";
    struct Case {
        const char* name;
        std::string script;
        std::uint8_t maxPages;
        const char* traceLine;
    };
    // maxPages depends on the count alone: it is 0 when the count fails, and 1 for 40 drives even
    // if the listing fails afterwards. An error reply is traced with code 14 and a closed
    // connection with code 3.
    const Case cases[] = {
        {"count and listing fail", countFails + listFails, 0, "Error (14) reading number of drives: "},
        {"listing fails", count40 + listFails, 1, "Error (14) reading drives: "},
        {"server gone", count40 + "on number\n  close\nend\n", 1, "Error (3) reading drives: "},
    };
    for (const Case& c : cases) {
        // Each case starts with its own script, so the rules of one case do not answer the
        // requests of the next.
        ASSERT_NO_FATAL_FAILURE(start(c.script));
        std::uint32_t id = 0;
        const std::vector<Frame> got = readPage(0, id);
        ASSERT_EQ(got.size(), 2u) << c.name;
        // The frame carries no error code: the host sees 32 records without a drive, and the
        // reason stands in the trace.
        EXPECT_EQ(got[0], configResponse(ORIGIN, DESTINATION, id, 0, c.maxPages, REQUEST_ID).bytes) << c.name;
        EXPECT_EQ(got[1], online(id + 1)) << c.name;
        EXPECT_NE(trace().find(c.traceLine), std::string::npos) << c.name;
    }
}

} // namespace
