/*
 * Checks the init exchange byte for byte: the 0x80 request in which a host gives its name and
 * levels, and the 0x81 response that tells it its id, the library's identity and its last message
 * id. initRequest builds what a host sends and initResponse the whole frame expected back, so a
 * stray byte anywhere fails a test. The first tests use the message classes alone; those on
 * InitRequest80Host run execute() with a link and compare the answer sent. What an answer holds
 * depends on the host table, whose file some tests fill beforehand.
 */
#include "InitRequest80.h"

#include "EmulatorConfig.h"
#include "ExpectedFrame.h"
#include "InitResponse81.h"
#include "LM6261MessageFactory.h"
#include "LmHostFixture.h"
#include "MessageIdStatusRequest38.h"
#include "ReadConfigRequest82.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = ExpectedFrame::Bytes;

// The init response as a new host with id 1 gets it from a library of
// sequence number 2: every constant field at its offset.
ExpectedFrame initResponse(std::uint8_t origin, std::uint32_t messageId, const std::string& name, std::uint8_t hostId,
                           std::uint32_t lastMessageId)
{
    // The count leaves out its own two bytes, so 55 makes a frame of 57 bytes, and the five-byte
    // text number at offset 52 ends exactly at its end.
    ExpectedFrame f(55, 0x81, origin, 0, 0xFF, messageId);
    f.byteAt(5, 1).byteAt(6, 2);
    f.ebcdic(20, name);
    // The library sequence number stands in the frame twice: here as a three-byte binary number
    // and at offset 52 as five EBCDIC digits. Both must change together.
    f.number(28, 3, 2);
    f.byteAt(31, hostId).byteAt(32, 0x29).byteAt(33, 0);
    // From here the constant texts are given as raw EBCDIC bytes, so that a fault in
    // convertToEbcdic cannot cancel itself out in these fields.
    f.raw(34, {0xF0, 0xF0, 0xF6, 0xF2, 0xF6, 0xF1});
    f.raw(40, {0xD4, 0xF2, 0xF7});
    f.raw(43, {0xD6, 0xD9, 0xE5});
    f.raw(46, {0xF1, 0xF3});
    f.number(48, 4, lastMessageId);
    f.raw(52, {0xF0, 0xF0, 0xF0, 0xF0, 0xF2});
    return f;
}

// The 31-byte init request the host-side daemon sends.
LmTestHost::Frame initRequest(const std::string& name, std::uint8_t origin = 0)
{
    // The name is brought to eight bytes with 0x40, the EBCDIC blank, before the three level bytes
    // are appended; in the other order the padding would follow them. With the 20 header bytes
    // this gives 20 + 8 + 3 = 31.
    Bytes body = ExpectedFrame::toEbcdic(name);
    body.resize(8, 0x40);
    body.push_back(0x11);
    body.push_back(0x12);
    body.push_back(0x13);
    return LmTestHost::frame(0x80, body, origin, 0, 0x12345678, 0, 0x04);
}

TEST(InitResponse81, ConstructorFillsTheLibraryIdentity)
{
    InitResponse81 r(getLibrarySequenceNumber());
    r.execute();
    ExpectedFrame f = initResponse(0, 0, "", 0, 0);
    // Bytes 2, 5 and 6 are still 0 in a response that was only constructed and executed. They get
    // their values when InitRequest80 builds an answer, so the expectation clears them here.
    f.bytes[2] = 0;
    f.bytes[5] = 0;
    f.bytes[6] = 0;
    EXPECT_EQ(ExpectedFrame::of(r), f.bytes);
}

TEST(InitResponse81, EachSetterWritesItsOwnBytes)
{
    struct Case {
        const char* name;
        std::function<void(InitResponse81&)> set;
        std::size_t offset;
        Bytes bytes;
    };
    // Each offset and byte list is the whole effect allowed to a setter. The sequence number
    // 0x7A123456 loses its top byte because the field has only three, and a long host name is cut,
    // not run on into the field at offset 28.
    const Case cases[] = {
        {"feature flags", [](InitResponse81& r) { r.setFeatureFlags(0xA5); }, 6, {0xA5}},
        {"host", [](InitResponse81& r) { r.setHost("HOST1234"); }, 20, ExpectedFrame::toEbcdic("HOST1234")},
        {"host cut to 8", [](InitResponse81& r) { r.setHost("HOSTNAME9"); }, 20, ExpectedFrame::toEbcdic("HOSTNAME")},
        {"short host padded with NULs", [](InitResponse81& r) { r.setHost("AB"); }, 20, {0xC1, 0xC2, 0, 0, 0, 0, 0, 0}},
        {"lsn keeps its low 24 bits", [](InitResponse81& r) { r.setLsn(0x7A123456L); }, 28, {0x12, 0x34, 0x56}},
        {"host id", [](InitResponse81& r) { r.setHostId(0xC8); }, 31, {0xC8}},
        {"LM code level", [](InitResponse81& r) { r.setLMCodeLevel(0x30); }, 32, {0x30}},
        {"host code level", [](InitResponse81& r) { r.setHostCodeLevel(0x07); }, 33, {0x07}},
        {"machine type", [](InitResponse81& r) { r.setMachineType("003494"); }, 34, ExpectedFrame::toEbcdic("003494")},
        {"model", [](InitResponse81& r) { r.setModel("L10"); }, 40, ExpectedFrame::toEbcdic("L10")},
        {"manufacturer", [](InitResponse81& r) { r.setManufacturer("IBM"); }, 43, ExpectedFrame::toEbcdic("IBM")},
        {"plant", [](InitResponse81& r) { r.setPlant("78"); }, 46, ExpectedFrame::toEbcdic("78")},
        {"last message id, bit 31 set",
         [](InitResponse81& r) { r.setLastMsgId(0xC8000011u); },
         48,
         {0xC8, 0x00, 0x00, 0x11}},
        {"text lsn", [](InitResponse81& r) { r.setELsn("12345"); }, 52, {0xF1, 0xF2, 0xF3, 0xF4, 0xF5}},
    };
    for (const Case& c : cases) {
        InitResponse81 r(getLibrarySequenceNumber());
        c.set(r);
        r.execute();
        // A second response without the setter gives the base, and the case's bytes are laid over
        // it. The comparison therefore covers the whole frame and also catches a setter that
        // writes outside its field.
        InitResponse81 untouched(getLibrarySequenceNumber());
        untouched.execute();
        Bytes expected = ExpectedFrame::of(untouched);
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<long>(c.offset));
        EXPECT_EQ(ExpectedFrame::of(r), expected) << c.name;
    }
}

TEST(InitResponse81, LibrarySequenceNumberOfTheSettingsInBothForms)
{
    struct Case {
        const char* lsn;
        Bytes binary;
        std::string text;
    };
    const Case cases[] = {
        {"2", {0, 0, 2}, "00002"},
        {"0", {0, 0, 0}, "00000"},
        {"99999", {0x01, 0x86, 0x9F}, "99999"},
    };
    for (const Case& c : cases) {
        // The settings are one object shared by the whole process, so each case starts again from
        // the defaults and cannot inherit the number of the case before.
        EmulatorConfig::current() = EmulatorConfig();
        const char* argv[] = {"zuld6261", "-ls", c.lsn};
        std::ostringstream messages;
        EmulatorConfig::current().parseCommandLine(3, argv, messages, nullptr);
        InitResponse81 r(getLibrarySequenceNumber());
        r.execute();
        const Bytes got = ExpectedFrame::of(r);
        // Offsets 28 to 30 hold the binary form and 52 to 56 the text. For 99999 these are 01 86
        // 9F, which is 0x1869F, and five digits without padding.
        EXPECT_EQ(Bytes(got.begin() + 28, got.begin() + 31), c.binary) << c.lsn;
        EXPECT_EQ(Bytes(got.begin() + 52, got.begin() + 57), ExpectedFrame::toEbcdic(c.text)) << c.lsn;
    }
    // Puts the defaults back for the tests that follow, which expect sequence number 2.
    EmulatorConfig::current() = EmulatorConfig();
}

TEST(InitRequest80, ReadsTheHostNameAsAsciiAndTheLevels)
{
    struct Case {
        const char* name;
        LmTestHost::Frame frame;
        std::string host;
        byte flags, hostEC, libEC, compatEC;
    };
    // The blanks that pad a name are kept, so HOSTA is read as eight characters, while a NUL ends
    // the name early and hides the bytes after it. The second frame also stops after the name, so
    // its levels read as 0.
    const Case cases[] = {
        {"as the daemon sends it", initRequest("HOSTA"), "HOSTA   ", 0x04, 0x11, 0x12, 0x13},
        {"a NUL ends the name", LmTestHost::frame(0x80, {0xC1, 0xC2, 0x00, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7}), "AB", 0, 0,
         0, 0},
        // Missing bytes of a short frame read as 0.
        {"header only", LmTestHost::frame(0x80), "", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        InitRequest80 r(c.frame.data(), static_cast<unsigned>(c.frame.size()), "10.0.0.1", 1234);
        EXPECT_EQ(std::string(r.getHost()), c.host) << c.name;
        EXPECT_EQ(r.getFeatureFlags(), c.flags) << c.name;
        EXPECT_EQ(r.getHostEC(), c.hostEC) << c.name;
        EXPECT_EQ(r.getLibEC(), c.libEC) << c.name;
        EXPECT_EQ(r.getCompatEC(), c.compatEC) << c.name;
    }
}

TEST(InitRequest80, FactoryBuildsTheInitConfigurationAndStatusRequests)
{
    struct Case {
        byte type;
        std::function<bool(LM6261Message*)> isClass;
    };
    // A dynamic_cast of a null pointer gives null, so a type for which the factory returned
    // nothing fails its case just as a wrong class does.
    const Case cases[] = {
        {0x80, [](LM6261Message* m) { return dynamic_cast<InitRequest80*>(m) != nullptr; }},
        {0x82, [](LM6261Message* m) { return dynamic_cast<ReadConfigRequest82*>(m) != nullptr; }},
        {0x38, [](LM6261Message* m) { return dynamic_cast<MessageIdStatusRequest38*>(m) != nullptr; }},
    };
    const LM6261MessageFactory factory;
    for (const Case& c : cases) {
        const LmTestHost::Frame frame = LmTestHost::frame(c.type);
        // The caller owns the message that createMessage returns; the unique_ptr deletes it at the
        // end of each round.
        std::unique_ptr<LM6261Message> m(
            factory.createMessage(frame.data(), static_cast<unsigned>(frame.size()), "10.0.0.1", 1234));
        EXPECT_TRUE(c.isClass(m.get())) << std::hex << int(c.type);
    }
}

class InitRequest80Host : public LmHostFixture {
protected:
    // Runs one request against the fixture's link and returns the single answer it caused. Tests
    // may call it repeatedly, and the host table of the link carries over from one call to the
    // next.
    LmTestHost::Frame init(const LmTestHost::Frame& request)
    {
        InitRequest80 r(request.data(), static_cast<unsigned>(request.size()), HOST, 40000);
        // The link must be set before execute(), or the host is not added and no answer goes out.
        r.setHostLink(&link);
        EXPECT_EQ(r.execute(), 0);
        std::vector<LmTestHost::Frame> got = answers();
        EXPECT_EQ(got.size(), 1u);
        // EXPECT_EQ does not leave the function, so an absent answer is returned as an empty
        // frame. The caller's comparison then fails, where got[0] would read past the end.
        return got.empty() ? LmTestHost::Frame() : got[0];
    }
};

TEST_F(InitRequest80Host, NewHostThenTheSameHostAgain)
{
    // A new host is answered with asterisks for its name and 0 as last id, but already with its
    // new id 1 as origin, although the request came with origin 0. The frame carries 0x01000001,
    // the first id of its counter.
    EXPECT_EQ(init(initRequest("HOSTA")), initResponse(1, 0x01000001, "********", 1, 0).bytes);
    EXPECT_EQ(link.hostTable().getLastMessageId(1), 0x01000001u);
    // The raised counter is both the id of the frame and the last id reported in it: 0x01000001 +
    // 0x10 = 0x01000011.
    EXPECT_EQ(init(initRequest("HOSTA", 1)), initResponse(1, 0x01000011, "HOSTA   ", 1, 0x01000011).bytes)
        << "a returning host continues 16 above its last id";
    EXPECT_EQ(link.hostTable().getLastMessageId(1), 0x01000011u);
    EXPECT_EQ(init(initRequest("HOSTB")), initResponse(2, 0x02000001, "********", 2, 0).bytes);
}

TEST_F(InitRequest80Host, WithoutALinkNoHostIsAddedAndNothingIsSent)
{
    const LmTestHost::Frame request = initRequest("HOSTA");
    InitRequest80 r(request.data(), static_cast<unsigned>(request.size()), HOST, 40000);
    EXPECT_EQ(r.execute(), 0);
    EXPECT_TRUE(answers(0).empty());
    // A table newly opened on the default path must not know the host either, so nothing reached
    // the file.
    EXPECT_EQ(HostManager().getHostId("HOSTA"), 0);
    // The host name is traced with its padding: three blanks belong to HOSTA and the fourth
    // separates it from the next word.
    EXPECT_NE(trace().find("InitRequest80: host HOSTA    has no link to the host table"), std::string::npos) << trace();
}

TEST_F(InitRequest80Host, KnownHostsKeepTheirIdsAndCountersAcrossTheFile)
{
    struct Case {
        const char* name;
        int id;
        std::uint32_t last;
        std::uint32_t resumed;
    };
    // Ids of hosts from 128 up fill bit 31 of the message id; a counter at
    // its end wraps around as an unsigned number.
    // The file holds each counter a block ahead (short of the counter's
    // end), so a restart resumes 16 above that.
    const Case cases[] = {
        {"HOST2", 2, 0x02000123u, 0x02000532u},
        {"HOST200", 200, 0xC8000005u, 0xC8000414u},
        {"HOST255", 255, 0xFFFFFFF8u, 0x0000000Fu},
    };
    {
        // Stored as hosts send them: blank-padded to 8 characters.
        HostManager hosts;
        // All 255 entries are filled in order so that the number in a name equals the host's id;
        // the cases name both.
        for (int i = 1; i <= 255; ++i) {
            std::string name = "HOST" + std::to_string(i);
            name.resize(8, ' ');
            hosts.addHost(name.c_str());
        }
        for (const Case& c : cases) {
            hosts.setLastMessageId(c.id, c.last);
        }
    }
    for (const Case& c : cases) {
        std::string name = c.name;
        name.resize(8, ' ');
        EXPECT_EQ(init(initRequest(c.name)), initResponse(static_cast<std::uint8_t>(c.id), c.resumed, name,
                                                          static_cast<std::uint8_t>(c.id), c.resumed)
                                                 .bytes)
            << c.name;
        EXPECT_EQ(link.hostTable().getLastMessageId(c.id), c.resumed) << c.name;
    }
}

TEST_F(InitRequest80Host, FullTableAnswersUninitializedAndStoresNothing)
{
    {
        HostManager hosts;
        for (int i = 1; i <= 255; ++i) {
            hosts.addHost(("H" + std::to_string(i)).c_str());
        }
    }
    // Compared as a whole afterwards, so a rewrite that changed as little as one counter would
    // show.
    const std::string before = readWholeFile(dir.file("lmclients.txt"));
    // With no entry free there is no host id to use as origin, so the 7 of the request comes back.
    // Message id, host id and last id are all 0, and the name field tells the host that it was not
    // registered.
    EXPECT_EQ(init(initRequest("NEWHOST", 7)), initResponse(7, 0, "??UNIN??", 0, 0).bytes);
    EXPECT_EQ(readWholeFile(dir.file("lmclients.txt")), before);
}

} // namespace
