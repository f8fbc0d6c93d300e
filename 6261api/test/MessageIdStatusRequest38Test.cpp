/*
 * Checks the answer to a query for the state of an earlier order, named by its message id. The
 * answer is a 0x48 frame in one of two layouts: format 0x02 while the order runs, format 0x10 once
 * it has ended or is not known. Two tests fix the bytes of the response classes on their own. The
 * others give the emulator a script, start a mount or unmount under the task id made from the
 * message id, send the query and compare the frame that reaches the test host, in that order.
 */
#include "MessageIdStatusRequest38.h"

#include "ExpectedFrame.h"
#include "MessageIdStatusResponse4802.h"
#include "MessageIdStatusResponse4810.h"
#include "OrderFixture.h"
#include "zuldService.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = ExpectedFrame::Bytes;

ExpectedFrame runningAnswer(std::uint8_t origin, std::uint8_t destination, std::uint8_t drive, std::uint32_t id,
                            std::uint32_t asked, std::uint8_t cc)
{
    ExpectedFrame f(28, 0x48, origin, destination, drive, id);
    // The length 10 at offset 20 counts itself and runs to the completion code in byte 29, the
    // last of this layout.
    f.number(20, 2, 10).byteAt(22, 0x02).byteAt(23, 0x01).number(24, 4, asked).byteAt(29, cc);
    return f;
}

ExpectedFrame endedAnswer(std::uint8_t origin, std::uint8_t destination, std::uint8_t drive, std::uint32_t id,
                          std::uint32_t asked, std::uint8_t code, std::uint8_t cc, std::uint16_t category,
                          const std::string& volser)
{
    ExpectedFrame f(45, 0x48, origin, destination, drive, id);
    // The length 26 covers bytes 20 to 45, up to the end of the second volser. The completion code
    // is in byte 30 here, one later than in the running layout, because the audit type takes byte
    // 29.
    f.number(20, 2, 26).byteAt(22, 0x10).byteAt(23, code).number(24, 4, asked).byteAt(30, cc);
    f.number(32, 2, category).ebcdic(34, volser).ebcdic(40, volser);
    return f;
}

TEST(MessageIdStatusResponse4802, FreshAndEachSetter)
{
    struct Case {
        const char* name;
        std::function<void(MessageIdStatusResponse4802&)> set;
        std::size_t offset;
        Bytes bytes;
    };
    const Case cases[] = {
        {"nothing set", [](MessageIdStatusResponse4802&) {}, 0, {}},
        {"length, whole 16 bits", [](MessageIdStatusResponse4802& r) { r.setLength(0x1234); }, 20, {0x12, 0x34}},
        {"response format", [](MessageIdStatusResponse4802& r) { r.setResponseFormat(0x10); }, 22, {0x10}},
        {"message code", [](MessageIdStatusResponse4802& r) { r.setMessageCode(0x01); }, 23, {0x01}},
        {"requested message id",
         [](MessageIdStatusResponse4802& r) { r.setReqMessageId(0xC8000102u); },
         24,
         {0xC8, 0x00, 0x01, 0x02}},
        {"flags", [](MessageIdStatusResponse4802& r) { r.setFlags(0x81); }, 28, {0x81}},
        {"completion code", [](MessageIdStatusResponse4802& r) { r.setCompletionCode(0x03); }, 29, {0x03}},
    };
    for (const Case& c : cases) {
        MessageIdStatusResponse4802 r;
        c.set(r);
        r.execute();
        ExpectedFrame f(28, 0x48, 0, 0, 0, 0);
        // Byte 2 goes back to 0 because a response on its own has no header byte yet;
        // fillResponseHeader puts 0xFE there. The case's bytes are laid over last, so they can
        // replace a default: the length 10 becomes 0x12 0x34.
        f.byteAt(2, 0).number(20, 2, 10).byteAt(22, 0x02).raw(c.offset, c.bytes);
        EXPECT_EQ(ExpectedFrame::of(r), f.bytes) << c.name;
    }
}

TEST(MessageIdStatusResponse4810, FreshAndEachSetter)
{
    struct Case {
        const char* name;
        std::function<void(MessageIdStatusResponse4810&)> set;
        std::size_t offset;
        Bytes bytes;
    };
    // The volser fields are six bytes wide: "V00001X" loses its last character, and "AB" is filled
    // up with zeros.
    const Case cases[] = {
        {"nothing set", [](MessageIdStatusResponse4810&) {}, 0, {}},
        {"length, whole 16 bits", [](MessageIdStatusResponse4810& r) { r.setLength(0x0102); }, 20, {0x01, 0x02}},
        {"message code", [](MessageIdStatusResponse4810& r) { r.setMessageCode(0x21); }, 23, {0x21}},
        {"requested message id",
         [](MessageIdStatusResponse4810& r) { r.setReqMessageId(0x01000005u); },
         24,
         {0x01, 0x00, 0x00, 0x05}},
        {"flags", [](MessageIdStatusResponse4810& r) { r.setFlags(0x42); }, 28, {0x42}},
        {"audit type", [](MessageIdStatusResponse4810& r) { r.setAuditType(0x07); }, 29, {0x07}},
        {"completion code", [](MessageIdStatusResponse4810& r) { r.setCompletionCode(0x64); }, 30, {0x64}},
        {"operation flags", [](MessageIdStatusResponse4810& r) { r.setOperationFlags(0x09); }, 31, {0x09}},
        {"category", [](MessageIdStatusResponse4810& r) { r.setVolserCategory(0x012C); }, 32, {0x01, 0x2C}},
        {"operation volser",
         [](MessageIdStatusResponse4810& r) { r.setOperationVolser("V00001X"); },
         34,
         {0xE5, 0xF0, 0xF0, 0xF0, 0xF0, 0xF1}},
        {"visible volser, short",
         [](MessageIdStatusResponse4810& r) { r.setVisibleVolser("AB"); },
         40,
         {0xC1, 0xC2, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        MessageIdStatusResponse4810 r;
        c.set(r);
        r.execute();
        ExpectedFrame f(45, 0x48, 0, 0, 0, 0);
        f.byteAt(2, 0).number(20, 2, 26).byteAt(22, 0x10).raw(c.offset, c.bytes);
        EXPECT_EQ(ExpectedFrame::of(r), f.bytes) << c.name;
    }
}

// Makes the emulator report V00002 with category 0x100, which the answer has to carry in its
// category field. The backslashes are doubled for C++, as the script matches commands by pattern.
const std::string V00002_RULE = OrderFixture::volumeRule("streq\\(Volume\\.\"VolumeName\" \"V00002\"\\)",
                                                         OrderFixture::volumeRecord("V00002", "PCL002", "0x100"));
// A report that succeeds without a record: the volume is not known, and the answer falls back to
// category 0x012C.
const std::string NO_VOLUME_RULE = "on report\\[Volume\\.\n  success\nend\n";

class MessageIdStatusRequest38Host : public OrderFixture {
protected:
    static constexpr std::uint8_t ORIGIN = 1;
    static constexpr std::uint8_t DESTINATION = 2;
    static constexpr std::uint8_t DRIVE = 5;

    void SetUp() override
    {
        OrderFixture::SetUp();
        // The first host added gets number 1, the value of ORIGIN, so ids can be drawn for it.
        HostManager().addHost("HOSTA");
    }

    // The one answer to a status request for `asked`, and the message id it
    // should carry.
    Frame ask(std::uint32_t asked, std::uint32_t& id)
    {
        // Read before the request runs, because the answer itself draws the next id of this host.
        id = link.hostTable().getLastMessageId(ORIGIN) + 1;
        Frame body(8, 0);
        for (int i = 0; i < 4; ++i) {
            // The id asked for goes into bytes 4 to 7 of the body, highest byte first: 0x01000102
            // becomes 01 00 01 02.
            body[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(asked >> (24 - 8 * i));
        }
        const Frame request = LmTestHost::frame(0x38, body, ORIGIN, DESTINATION, 0x01000077u, DRIVE);
        MessageIdStatusRequest38 r(request.data(), static_cast<unsigned>(request.size()), HOST, 40000);
        r.setHostLink(&link);
        EXPECT_EQ(r.getStatusMessageId(), asked);
        EXPECT_EQ(r.execute(), 0);
        const std::vector<Frame> got = answers();
        // answers() also waits a moment for surplus frames, so a size of 1 means exactly one
        // answer was sent. If none came, an empty frame is returned and the caller's comparison
        // fails without reading past the end.
        EXPECT_EQ(got.size(), 1u);
        return got.empty() ? Frame() : got[0];
    }

    static ZULDHandle handle() { return ZULDInterface().getHandle(); }

    // ZULD_OK says only that the order was accepted. The scripts that end in an error or a cancel
    // pass here too, and their outcome shows up later in the status query. The task id must come
    // from taskIdOf, as it is what ties the order to the message id asked for.
    static void mount(const char* volume, std::uint32_t messageId)
    {
        const std::string task = MessageIdStatusRequest38::taskIdOf(messageId);
        ASSERT_EQ(
            zuldMountVolumeAcc(handle(), volume, "DRV1", nullptr, nullptr, nullptr, 1, 0, task.c_str(), nullptr, 0),
            ZULD_OK);
    }

    static void unmount(const char* volume, std::uint32_t messageId)
    {
        const std::string task = MessageIdStatusRequest38::taskIdOf(messageId);
        ASSERT_EQ(zuldUnmountVolume(handle(), volume, nullptr, 0, task.c_str(), nullptr), ZULD_OK);
    }
};

TEST_F(MessageIdStatusRequest38Host, AnswerByTheStateOfTheOrdersTask)
{
    struct Case {
        const char* name;
        std::uint32_t messageId;
        std::string script;
        std::function<void(std::uint32_t)> start;
        // Format 0x02 when code is 0.
        std::uint8_t code;
        std::uint8_t cc;
        std::uint16_t category;
        std::string volser;
    };
    // These give a function that still needs the message id, so the table can name the volume
    // while the loop supplies the id. The pointer is captured, not the text, which is fine for
    // string literals.
    const auto mountOf = [](const char* volume) { return [volume](std::uint32_t id) { mount(volume, id); }; };
    const auto unmountOf = [](const char* volume) { return [volume](std::uint32_t id) { unmount(volume, id); }; };
    // Code is 0x20 for a mount and 0x21 for an unmount; an unknown order is answered with 0x20 as
    // well. The completion code follows the outcome: 0x00 for success, 0x64 for API code 24, 0x40
    // for 14 and for an unknown order, 0x23 for a cancel. A mount that succeeded keeps 0x00 even
    // when the volume can no longer be found, and only its category changes to 0x012C.
    const Case cases[] = {
        {"mount still running", 0x01000101u, "on mount\n  accept\nend\n", mountOf("V00001"), 0, 0x03, 0, ""},
        // Host ids from 128 up fill bit 31 of the message id.
        {"running, id with bit 31", 0xC8000001u, "on mount task\\[\"0xc8000001\"\\]\n  accept\nend\n",
         mountOf("V00001"), 0, 0x03, 0, ""},
        {"mount finished", 0x01000102u, "on mount\n  accept\n  success text[\"H1\"]\nend\n" + V00002_RULE,
         mountOf("V00002"), 0x20, 0x00, 0x0100, "V00002"},
        {"finished, volume no longer known", 0x01000103u,
         "on mount\n  accept\n  success text[\"H1\"]\nend\n" + NO_VOLUME_RULE, mountOf("V00004"), 0x20, 0x00, 0x012C,
         "V00004"},
        {"unmount failed, API code 24", 0x01000104u,
         "on unmount\n  accept\n  error text[\"VRZ1015E drive failed\"]\nend\n", unmountOf("V00003"), 0x21, 0x64,
         0x012C, "V00003"},
        {"mount failed, API code 14", 0x01000105u,
         "on mount\n  accept\n  error text[\"VRZ1402E library offline\"]\nend\n", mountOf("V00005"), 0x20, 0x40, 0x012C,
         "V00005"},
        {"mount cancelled", 0x01000106u, "on mount\n  accept\n  cancelled\nend\n", mountOf("V00006"), 0x20, 0x23,
         0x012C, "V00006"},
        {"never an order of this emulator", 0x01000107u, "", [](std::uint32_t) {}, 0x20, 0x40, 0x012C, ""},
    };
    for (const Case& c : cases) {
        // A fatal failure inside start() would leave just that function, so the macro is needed to
        // end the test. The script has to be in place before the order is given.
        ASSERT_NO_FATAL_FAILURE(start(c.script));
        c.start(c.messageId);
        std::uint32_t id = 0;
        const Frame got = ask(c.messageId, id);
        const Bytes expected =
            c.code == 0
                ? runningAnswer(ORIGIN, DESTINATION, DRIVE, id, c.messageId, c.cc).bytes
                : endedAnswer(ORIGIN, DESTINATION, DRIVE, id, c.messageId, c.code, c.cc, c.category, c.volser).bytes;
        EXPECT_EQ(got, expected) << c.name;
    }
}

TEST_F(MessageIdStatusRequest38Host, OrderTheKeeperNoLongerHoldsIsNotReportedAsSuccess)
{
    ASSERT_NO_FATAL_FAILURE(start(V00002_RULE));
    const std::uint32_t asked = 0x01000201u;
    // Entered in the keeper with no mount behind it. The volume is known from this entry alone,
    // and the query answers it as a mount that succeeded. The entries outlive the temporary
    // TaskIdKeeper objects, so the request finds what was added here.
    TaskIdKeeper().addTaskId(MessageIdStatusRequest38::taskIdOf(asked), TaskIdKeeper::kMount, "V00002", "DRV1", 5);
    std::uint32_t id = 0;
    Frame got = ask(asked, id);
    EXPECT_EQ(got, endedAnswer(ORIGIN, DESTINATION, DRIVE, id, asked, 0x20, 0x00, 0x0100, "V00002").bytes);

    // As many later tasks as the keeper has entries push it out.
    for (unsigned i = 0; i < TaskIdKeeper::kEntries; ++i) {
        // Every task gets its own name, so each one takes an entry and the oldest has to go.
        TaskIdKeeper().addTaskId("later-" + std::to_string(i), TaskIdKeeper::kMount, "V00009", "DRV1", 5);
    }
    got = ask(asked, id);
    // The same query now gets 0x40 in place of 0x00, category 0x012C and no volser: once the entry
    // is gone, nothing shows that the order went well.
    EXPECT_EQ(got, endedAnswer(ORIGIN, DESTINATION, DRIVE, id, asked, 0x20, 0x40, 0x012C, "").bytes);
    EXPECT_NE(trace().find("MessageId 0x1000201 not known: answered as failed"), std::string::npos);
}

TEST_F(MessageIdStatusRequest38Host, TracesTheExchange)
{
    ASSERT_NO_FATAL_FAILURE(start("on mount\n  accept\nend\n"));
    // The script accepts the mount and never ends it, so the order is still running when it is
    // asked about.
    mount("V00001", 0x01000301u);
    std::uint32_t id = 0;
    ask(0x01000301u, id);
    const std::string log = trace();
    for (const char* line : {"Start-MessageId Status(1): 2 - 5 - 0x1000301", "Status MessageId 0x1000301 = 3 - 0",
                             "Stop-MessageId Status(1): format(0x02) cc(0x3) - 2 - 5 - 0x1000301"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

} // namespace
