/*
 * Runs audit orders through the emulator against a scripted server and compares the host's answers
 * byte for byte. Each test starts the server with a rule for JA0001, executes one order frame at a
 * time and then collects the answers. The tables pin when a second, audit-complete message follows
 * the initial response, and which requests reach the server.
 */
#include "PLFAudit0A.h"

#include "CategoryOrderFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Audit0ATest : public CategoryOrderFixture {};

TEST_F(Audit0ATest, AKnownVolumeIsAuditedAndReportedWhenAskedFor)
{
    struct Case {
        const char* name;
        std::string group; // of JA0001 at the server; empty: unknown volume
        std::uint8_t flags;
        std::uint8_t era;
        bool auditComplete;
        std::uint16_t category;
    };
    // Only bit 0x80 of the flags asks for the message, so 0xFF gets one and 0x7F does not. The
    // category comes from the group name: "scratch" holds no number and gives 0, and 0x1ff10 keeps
    // its low 16 bits, 0xFF10. An unknown volume gets error 0x66 and no completion, even when one
    // was asked for.
    const Case cases[] = {
        {"known, message required", "0x100", 0x80, 0x00, true, 0x0100},
        {"known, other flags with it", "0x100", 0xFF, 0x00, true, 0x0100},
        {"known, no message", "0x100", 0x00, 0x00, false, 0},
        {"known, no message, other flags", "0x100", 0x7F, 0x00, false, 0},
        {"group that is no number", "scratch", 0x80, 0x00, true, 0x0000},
        {"group wider than a category", "0x1ff10", 0x80, 0x00, true, 0xFF10},
        {"unknown, message required", "", 0x80, 0x66, false, 0},
        {"unknown, no message", "", 0x00, 0x66, false, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(ja0001Rule(c.group))) << c.name;
        // Must be read before the order runs, since it is the host's last id plus one. If that
        // last id is 5, the initial response carries 6 and the completion 7.
        const std::uint32_t id = nextMessageId();
        const Frame frame = request(0x0A, c.flags, "JA0001");
        execute(frame);

        std::vector<Frame> expected = {initialResponse(frame, id, c.era, 0, "JA0001")};
        if (c.auditComplete) {
            expected.push_back(completion(0x22, frame, id + 1, 0x00, c.category, "JA0001"));
        }
        ASSERT_NO_FATAL_FAILURE(expectAnswers(expected, c.name));
        expectRequests({volumeLookup("JA0001")}, c.name);
    }
}

TEST_F(Audit0ATest, TracesTheAuditAndAMessageNotAskedFor)
{
    ASSERT_NO_FATAL_FAILURE(start(ja0001Rule("0x100")));
    // 0x40 lacks the 0x80 bit, so the audit runs but its message is traced as not required.
    execute(request(0x0A, 0x40, "JA0001"));
    answers();
    const std::string log = trace();
    EXPECT_NE(log.find("Msg not required: 0x40"), std::string::npos) << log;
    EXPECT_NE(log.find("Audit volume JA0001"), std::string::npos) << log;
}

// A serial that could end the quoted value or the statement early never
// reaches the server: the host hears of an unknown volume, its serial
// echoed as it came, and gets no audit-complete message.
TEST_F(Audit0ATest, SerialsThatCannotBeQuotedAreUnknownVolumes)
{
    for (const std::string volser : {"JA\"001", "JA\\001", "JA;001", "\"", ";;;;;;"}) {
        ASSERT_NO_FATAL_FAILURE(start(ja0001Rule("0x100")));
        const std::uint32_t id = nextMessageId();
        const Frame frame = request(0x0A, 0x80, volser);
        execute(frame);
        const std::vector<Frame> got = answers();
        // Stops the test here if the count is wrong, because got[0] is read next.
        ASSERT_EQ(got.size(), 1u) << volser;
        EXPECT_EQ(LmTestHost::hex(got[0]), LmTestHost::hex(initialResponse(frame, id, 0x66, 0, volser))) << volser;
        expectRequests({}, volser);
    }
}

} // namespace
