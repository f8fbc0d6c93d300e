// Answers of the emulator code under test, in process: they go to a test
// host on its own loopback address at a free LM port, as they would to a
// host on another machine.
#pragma once

#include "Communicator.h"
#include "FileWait.h"
#include "HostManager.h"
#include "LmFrame.h"
#include "LmLink.h"
#include "LmTestHost.h"
#include "TempDir.h"
#include "zuldService.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

class LmHostFixture : public ::testing::Test {
protected:
    using Frame = LmTestHost::Frame;
    using Block = std::array<std::uint8_t, 18>;

    static constexpr const char* HOST = "127.0.0.2";

    // The link the receive loop would hand each request: answers to the
    // test host, message ids from the test's host table.
    Communicator sender;
    LmLink link{sender};

    void SetUp() override
    {
        Trace::getInstance()->start(dir.file("trace.log").c_str());
        HostManager::setFileName(dir.file("lmclients.txt").c_str());
        for (int attempt = 0; attempt < 20 && host == nullptr; ++attempt) {
            try {
                host = std::make_unique<LmTestHost>(HOST, LmTestHost::freePort(HOST));
            } catch (const std::system_error&) {
            }
        }
        ASSERT_NE(host, nullptr) << "no free LM port on " << HOST;
        ASSERT_TRUE(Communicator::setPort(host->port()));
    }

    void TearDown() override
    {
        Communicator::setPort(Communicator::DEFAULT_PORT);
        HostManager::setFileName(nullptr);
    }

    // The answers sent so far: the code under test sends each one before it
    // returns, so the `expected` ones are in; a short look for any further
    // one shows surplus answers.
    std::vector<Frame> answers(std::size_t expected = 1)
    {
        std::vector<Frame> got = host->collect(expected, std::chrono::seconds(2));
        for (Frame& extra : host->collect(1, std::chrono::milliseconds(200))) {
            got.push_back(std::move(extra));
        }
        return got;
    }

    std::string trace() const { return readWholeFile(dir.file("trace.log")); }

    // A 0x31 frame of 64 bytes around the order block, with channel
    // adapter 0x5A.
    static Frame plfFrame(const Block& block, std::uint8_t origin, std::uint8_t destination, std::uint8_t drive,
                          std::uint32_t messageId)
    {
        return LmTestHost::orderRequest(Frame(block.begin(), block.end()), origin, destination, messageId, drive,
                                        CHANNEL_ADAPTER_VALUE);
    }

    static constexpr std::size_t CHANNEL_ADAPTER = 35;
    static constexpr std::uint8_t CHANNEL_ADAPTER_VALUE = 0x5A;

    // The bytes of a frame from offset `from`, `n` of them.
    static Frame slice(const Frame& f, std::size_t from, std::size_t n)
    {
        return from + n <= f.size()
                   ? Frame(f.begin() + static_cast<long>(from), f.begin() + static_cast<long>(from + n))
                   : Frame();
    }

    TempDir dir;
    std::unique_ptr<LmTestHost> host;
};
