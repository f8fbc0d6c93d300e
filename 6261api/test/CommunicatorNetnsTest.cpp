#include "Communicator.h"

#include "ChildProcess.h"
#include "FileWait.h"
#include "LmTestHost.h"
#include "NetnsTopology.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Joins on every path out of the test, failed assertions included.
struct JoiningThread {
    std::thread thread;
    ~JoiningThread()
    {
        if (thread.joinable()) {
            thread.join();
        }
    }
};

// The emulator's side listens on every address at the real LM port in one
// namespace; two hosts, each in a namespace of its own and listening at the
// same port, get their answers on new connections to their own address: the
// one through the lmhost program, the other through LmTestHost.
TEST(CommunicatorNetns, AnswersReachEachRequesterAtTheLmPort)
{
    if (!NetnsTopology::haveRoot()) {
        GTEST_SKIP() << "network namespaces need root";
    }
    NetnsTopology topology("lmcn", 3);
    Communicator::setListenAddress(nullptr);
    ASSERT_TRUE(Communicator::setPort(Communicator::DEFAULT_PORT));

    std::promise<int> listening;
    std::vector<std::string> peers;
    JoiningThread emulator{std::thread([&] {
        NetnsTopology::Enter in(topology, 0);
        Communicator communicator;
        int created = communicator.createServerSocket("lm");
        listening.set_value(created);
        if (created != 1) {
            return;
        }
        for (int request = 0; request < 2; ++request) {
            byte buffer[4096];
            std::size_t length = sizeof buffer;
            char host[16];
            int port = 0;
            if (communicator.receiveRequest(buffer, length, host, port, 30) != 1) {
                break;
            }
            peers.push_back(host);
            for (byte answer = 1; answer <= 2; ++answer) {
                buffer[LmFrame::TYPE] = static_cast<byte>(buffer[LmFrame::TYPE] + answer);
                std::size_t n = length;
                communicator.sendResponse(buffer, n, host, port);
            }
        }
        Communicator::closeServerSocket();
    })};
    ASSERT_EQ(listening.get_future().get(), 1);

    TempDir dir;
    LmTestHost::Frame request = LmTestHost::frame(0x80, {0xC8, 0xD6, 0xE2, 0xE3}, 0, 0x21, 7);
    ChildProcess::Options options;
    options.netns = topology.name(1);
    options.stdoutPath = dir.file("answers");
    ChildProcess lmhost({LMHOST_PATH, "-s", topology.address(1), "-d", topology.address(0), "-n", "2", "-t", "20",
                         LmTestHost::hex(request)},
                        options);
    EXPECT_EQ(lmhost.wait(30s), std::optional<int>(0));
    LmTestHost::Frame first = request, second = request;
    first[LmFrame::TYPE] = 0x81;
    second[LmFrame::TYPE] = 0x83;
    EXPECT_EQ(readWholeFile(options.stdoutPath), LmTestHost::hex(first) + "\n" + LmTestHost::hex(second) + "\n");

    std::optional<LmTestHost> host;
    {
        NetnsTopology::Enter in(topology, 2);
        host.emplace(topology.address(2), Communicator::DEFAULT_PORT);
    }
    ASSERT_TRUE(host->send(topology.address(0), request));
    std::vector<LmTestHost::Frame> answers = host->collect(2, 20s);
    emulator.thread.join();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], first);
    EXPECT_EQ(answers[1], second);
    EXPECT_EQ(peers, (std::vector<std::string>{topology.address(1), topology.address(2)}));
}

} // namespace
