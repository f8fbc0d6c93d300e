// The set-category and audit orders run in process against the server
// stand-in: the frames they must answer with, built field by field from
// their layouts, and pieces of the requests they must send.
#pragma once

#include "OrderFixture.h"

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

    // JA0001 in EBCDIC.
    static Frame ja0001() { return {0xD1, 0xC1, 0xF0, 0xF0, 0xF0, 0xF1}; }

    // The message id the next answer to the test's host carries.
    std::uint32_t nextMessageId() { return link.hostTable().getLastMessageId(ORIGIN) + 1; }

    Frame request(std::uint8_t code, std::uint8_t flags, const std::string& volser, std::uint16_t target = 0,
                  std::uint16_t source = 0, std::uint16_t third = 0) const
    {
        return plfFrame(order(code, flags, volser, target, source, third), ORIGIN, DESTINATION, DRIVE, REQUEST_ID);
    }

    static void putBigEndian(Frame& f, std::size_t at, std::size_t width, std::uint32_t value)
    {
        for (std::size_t i = 0; i < width; ++i) {
            f[at + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
        }
    }

    // The header every answer to request() carries.
    static Frame answerHeader(std::size_t length, std::uint8_t type, std::uint32_t id)
    {
        Frame f(length, 0);
        putBigEndian(f, 0, 2, static_cast<std::uint32_t>(length - 2));
        f[2] = 0xFE;
        f[3] = ORIGIN;
        f[4] = DESTINATION;
        f[14] = type;
        f[15] = DRIVE;
        putBigEndian(f, 16, 4, id);
        f[35] = CHANNEL_ADAPTER_VALUE;
        return f;
    }

    static Frame initialResponse(std::uint32_t id, std::uint8_t era, std::uint8_t modifier, const Frame& volser)
    {
        Frame f = answerHeader(48, 0x41, id);
        putBigEndian(f, 20, 4, REQUEST_ID);
        f[36] = era;
        f[37] = modifier;
        std::copy(volser.begin(), volser.end(), f.begin() + 42);
        return f;
    }

    // An eject-complete (0x23) or audit-complete (0x22) message with
    // completion code 0x00.
    static Frame completion(std::uint8_t type, std::uint32_t id, std::uint16_t category, const Frame& volser)
    {
        Frame f = answerHeader(62, type, id);
        f[36] = 0x00;
        f[37] = 0x1A;
        f[38] = 0x10;
        f[39] = type;
        putBigEndian(f, 40, 4, REQUEST_ID);
        f[44] = 0x40;
        f[46] = 0x00;
        putBigEndian(f, 48, 2, category);
        std::copy(volser.begin(), volser.end(), f.begin() + 50);
        std::copy(volser.begin(), volser.end(), f.begin() + 56);
        return f;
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
    static std::string groupCreation(const std::string& group)
    {
        return "type[CartridgeGroup] set[\"CartridgeGroupName\" \"" + group +
               "\"] set[\"CartridgeGroupPriority\" \"1000\"];";
    }
    static std::string groupLink(const std::string& group)
    {
        return "create task[\"6261lmcga\"] type[CartridgeGroupApplication] set[\"CartridgeGroupName\" \"" + group +
               "\" ] set[\"ApplicationName\" \"6261LM\"];";
    }
    static std::string volumeMove(const std::string& group)
    {
        return "match[regex(\"^JA0001\" cartridge.\"cartridgepcl\")] set[cartridge.\"cartridgegroupname\" \"" + group +
               "\"];";
    }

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
