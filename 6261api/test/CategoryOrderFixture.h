// The set-category and audit orders run in process against the server
// stand-in: one order frame and its answers, and pieces of the requests
// they must send.
#pragma once

#include "OrderFixture.h"
#include "ServerStatements.h"

#include "HostManager.h"

#include <cstdint>
#include <string>
#include <vector>

class CategoryOrderFixture : public OrderFixture {
protected:
    static constexpr std::uint8_t ORIGIN = 3;
    static constexpr std::uint8_t DESTINATION = 2;
    static constexpr std::uint8_t DRIVE = 1;
    static constexpr std::uint32_t REQUEST_ID = 0x03000105u;

    // The message id the next answer to the test's host carries.
    std::uint32_t nextMessageId() { return link.hostTable().getLastMessageId(ORIGIN) + 1; }

    Frame request(std::uint8_t code, std::uint8_t flags, const std::string& volser, std::uint16_t target = 0,
                  std::uint16_t source = 0, std::uint16_t third = 0) const
    {
        return plfFrame(order(code, flags, volser, target, source, third), ORIGIN, DESTINATION, DRIVE, REQUEST_ID);
    }

    // The answers the host got to the order are these, in this order.
    void expectAnswers(const std::vector<Frame>& expected, const std::string& what)
    {
        const std::vector<Frame> got = answers(expected.size());
        ASSERT_EQ(got.size(), expected.size()) << what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(LmTestHost::hex(got[i]), LmTestHost::hex(expected[i])) << what << ", answer " << i;
        }
    }

    // Script rules that answer the lookup of JA0001 with a volume in group,
    // or, without a group, nothing (the server knows no such volume).
    static std::string ja0001Rule(const std::string& group)
    {
        return group.empty() ? std::string()
                             : volumeRule("streq\\(Volume\\.\"VolumeName\" \"JA0001\"\\)",
                                          volumeRecord("JA0001", "JA0001", group));
    }

    // Pieces of the requests the orders send.
    static std::string volumeLookup(const std::string& volser)
    {
        return "match[streq(Volume.\"VolumeName\" \"" + volser + "\")]";
    }
    static std::string groupLookup(const std::string& group)
    {
        return "match[streq(CartridgeGroup.\"CartridgeGroupName\" \"" + group + "\")]";
    }
    static std::string groupCreation(const std::string& group) { return ServerStatements::groupCreation(group); }
    // The link is sent with a task id of the emulator's own.
    static std::string groupLink(const std::string& group)
    {
        return "create task[\"6261lmcga\"] " + ServerStatements::groupLink(group);
    }
    static std::string volumeMove(const std::string& group) { return ServerStatements::volumeMove("JA0001", group); }

    // Each request the server got holds its piece, in this order, and no
    // request more came.
    void expectRequests(const std::vector<std::string>& pieces, const std::string& what) const
    {
        const std::vector<std::string> got = requests();
        EXPECT_EQ(got.size(), pieces.size()) << what << ":\n" << joined(got);
        for (std::size_t i = 0; i < got.size() && i < pieces.size(); ++i) {
            EXPECT_NE(got[i].find(pieces[i]), std::string::npos)
                << what << ": request " << i << " lacks " << pieces[i] << ":\n"
                << got[i];
        }
    }
};
