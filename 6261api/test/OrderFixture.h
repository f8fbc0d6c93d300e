// Library orders run in process against the real media-manager server
// stand-in: the emulator's handles connect to a server started for the
// test, the settings come from a configuration file of the test, and the
// answers reach the test host of LmHostFixture.
#pragma once

#include "LmHostFixture.h"

#include "EmulatorConfig.h"
#include "MmServer.h"
#include "OrderAnswers.h"
#include "PLFRequest31.h"
#include "ServerStatements.h"
#include "ZULDInterface.h"
#include "zuldService.h"

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

class OrderFixture : public LmHostFixture, public OrderAnswers {
protected:
    void TearDown() override
    {
        setApiSleepHook(nullptr);
        ZULDInterface::releaseAll();
        EmulatorConfig::current() = EmulatorConfig();
        LmHostFixture::TearDown();
    }

    // Starts the server with the script (and further options), and connects
    // the handles to it with the settings of the given configuration lines.
    void start(const std::string& script, const std::string& settings = "",
               const std::vector<std::string>& serverOptions = {})
    {
        ZULDInterface::releaseAll();
        MmServer::Options options;
        options.script = script;
        options.extraArgs = serverOptions;
        server = std::make_unique<MmServer>(options);
        const std::string file = dir.file("zuld6261.cfg");
        std::ofstream(file) << "host=" << server->host() << "\nport=" << server->port() << "\n" << settings;
        EmulatorConfig::current() = EmulatorConfig();
        const char* argv[] = {"zuld6261", "-cf", file.c_str()};
        std::ostringstream messages;
        EmulatorConfig::current().parseCommandLine(3, argv, messages, nullptr);
        ASSERT_EQ(EmulatorConfig::current().readConfigFile(messages), 1) << messages.str();
        ASSERT_TRUE(ZULDInterface().isConnected());
    }

    // Runs a 0x31 frame as the daemon loop does.
    void execute(const Frame& frame)
    {
        PLFRequest31 request(frame.data(), static_cast<unsigned>(frame.size()), HOST, 40000);
        request.setHostLink(&link);
        EXPECT_EQ(request.execute(), 0);
    }

    // The statements the server got, hellos left out.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> found;
        for (const std::string& s : server->statements()) {
            if (s.rfind("hello ", 0) != 0) {
                found.push_back(s);
            }
        }
        return found;
    }

    // The statements with the API's own task ids made "#", so that they
    // compare whole; the orders' task ids stay.
    std::vector<std::string> normalizedRequests() const
    {
        static const std::regex apiTaskId("task\\[\"[0-9]+\"\\]");
        std::vector<std::string> found;
        for (const std::string& s : requests()) {
            found.push_back(std::regex_replace(s, apiTaskId, "task[#]"));
        }
        return found;
    }

    // The next message id the emulator hands the host of that origin.
    std::uint32_t nextId(std::uint8_t origin) { return link.hostTable().getLastMessageId(origin) + 1; }

    // Polls the wait list as the idle daemon does, until it is empty or
    // five walks have passed (each waits at most a second per entry).
    void completePending()
    {
        for (int walk = 0; walk < 5 && ZULDInterface::getNumWaitRequests() > 0; ++walk) {
            ZULDInterface().checkWaitRequests(link);
        }
    }

    // Runs the frame; its only answer must be the initial response with
    // the ERA code, modifier and serial given.
    void expectOnlyInitialResponse(const Frame& frame, std::uint8_t era, std::uint8_t modifier,
                                   const std::string& volser)
    {
        const std::uint32_t id = nextId(frame[LmFrame::ORIGIN]);
        execute(frame);
        const std::vector<Frame> got = answers();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], initialResponse(frame, id, era, modifier, volser)) << LmTestHost::hex(got[0]);
    }

    // Runs the frame, takes its initial response, lets the wait list see the
    // server's task end, and expects the completion of `type` that follows.
    void expectCompletionAfterTask(const Frame& frame, std::uint8_t type, std::uint8_t code, std::uint16_t category,
                                   const std::string& volser)
    {
        const std::uint32_t id = nextId(frame[LmFrame::ORIGIN]);
        execute(frame);
        ASSERT_EQ(answers().size(), 1u);
        completePending();
        const std::vector<Frame> got = answers();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], completion(type, frame, id + 1, code, category, volser));
    }

    // The completion of `type` the wait list sends for an order of
    // `orderCode` whose server task ended with `status` and `returnCode`,
    // when no volume record came with it.
    void expectPostExecuteCompletion(std::uint8_t orderCode, std::uint8_t type, int status, int returnCode,
                                     std::uint8_t code)
    {
        const Frame frame = plfFrame(order(orderCode, 0x80, "V00001"), 4, 4, 3, 0x04000007u);
        PLFRequest31 request(frame.data(), static_cast<unsigned>(frame.size()), HOST, 40000);
        request.setHostLink(&link);
        const std::uint32_t id = nextId(4);
        EXPECT_EQ(request.postExecute(nullptr, nullptr, status, returnCode), 0);
        const std::vector<Frame> got = answers();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], completion(type, frame, id, code, 0xFF00, "@@@@@@"));
    }

    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& l : lines) {
            text += l + "\n";
        }
        return text;
    }

    // An order block: code, flags, serial in ASCII (converted to EBCDIC),
    // target, source and alternate source category.
    static Block order(std::uint8_t code, std::uint8_t flags, const std::string& volser, std::uint16_t target = 0,
                       std::uint16_t source = 0, std::uint16_t altSource = 0)
    {
        static_assert(std::tuple_size<Block>::value == LmFrame::OrderBlock::SIZE, "a block is one order block");
        const Frame f = LmTestHost::orderBlock(code, flags, volser, target, source, altSource);
        Block b{};
        std::copy(f.begin(), f.end(), b.begin());
        return b;
    }

public:
    // Script rules that answer a drive lookup and a volume lookup.
    static std::string driveRule(const std::string& name, const std::string& pcl, bool loaded)
    {
        return "on report\\[Drive\\.\n  success text[\"" + name +
               "\" \"IBM\" \"03592E08\" \"SN1\" \"LIB1\" \"DG1\" \"" + pcl + "\" \"" + (loaded ? "loaded" : "empty") +
               "\" \"false\" \"false\" \"3\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\"]\nend\n";
    }
    static std::string volumeRecord(const std::string& name, const std::string& pcl, const std::string& group)
    {
        return "text[\"" + name + "\" \"" + pcl + "\" \"" + group +
               "\" \"APP\" \"\" \"\" \"0\" \"\" \"\" \"\" \"\" \"\"]";
    }
    static std::string volumeRule(const std::string& match, const std::string& records)
    {
        return "on " + match + "\n  success " + records + "\nend\n";
    }

    // The requests of a move into a category's group: the group lookup and
    // the move.
    static std::string groupShow(const std::string& group) { return ServerStatements::groupShow(group); }
    static std::string moveStatement(const std::string& volume, const std::string& group)
    {
        return "attribute task[#] " + ServerStatements::volumeMove(volume, group);
    }

protected:
    std::unique_ptr<MmServer> server;
};
