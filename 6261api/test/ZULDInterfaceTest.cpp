/*
 * Checks how ZULDInterface connects its two handles, one for the user client and one for
 * administration, to a scripted server. The handles are shared: the first object makes and
 * connects them, and later ones reuse them until releaseAll lets them go. A test that needs fresh
 * handles halfway has to call releaseAll itself, and TearDown does so after each test. settingsFor
 * turns host, port and further options into settings by way of the command line parser.
 */
#include "ZULDInterface.h"

#include "EmulatorConfig.h"
#include "MmServer.h"
#include "ServerStatements.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

EmulatorConfig settingsFor(const std::string& host, int port, const std::vector<std::string>& more = {})
{
    const std::string portText = std::to_string(port);
    // argv points into host, portText and more, which must live until parseCommandLine has read
    // them.
    std::vector<const char*> argv = {"zuld6261", "-h", host.c_str(), "-P", portText.c_str()};
    for (const std::string& m : more) {
        argv.push_back(m.c_str());
    }
    EmulatorConfig settings;
    std::ostringstream out;
    settings.parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, nullptr);
    return settings;
}

// As the API sends it, with the line feed that ends every request.
std::string hello(const char* client, const char* instance, const char* password)
{
    return ServerStatements::hello(client, instance, password) + "\n";
}

class ZULDInterfaceTest : public ::testing::Test {
protected:
    void TearDown() override { ZULDInterface::releaseAll(); }
};

TEST_F(ZULDInterfaceTest, FirstObjectConnectsBothHandlesWithTheirCredentials)
{
    MmServer::Options options;
    // One line per client with name, instance and password, matching the hellos compared below.
    options.credentials = "6261LM 6261LM-1 upw\n6261ADM 6261ADM-1 apw\n";
    MmServer server(options);
    const EmulatorConfig settings = settingsFor(server.host(), server.port(), {"-p", "upw", "-ap", "apw"});

    ZULDInterface first(settings);
    EXPECT_TRUE(first.isConnected());
    ASSERT_NE(first.getHandle(), nullptr);
    ASSERT_NE(first.getAdmHandle(), nullptr);
    EXPECT_NE(first.getHandle(), first.getAdmHandle());
    EXPECT_EQ(server.raw(1), hello("6261LM", "6261LM-1", "upw"));
    EXPECT_EQ(server.raw(2), hello("6261ADM", "6261ADM-1", "apw"));

    // Later objects share the handles and connect nothing.
    ZULDInterface second(settings);
    // Tells whether this object made the connection, so it is false although the handles are there
    // to use.
    EXPECT_FALSE(second.isConnected());
    EXPECT_EQ(second.getHandle(), first.getHandle());
    EXPECT_EQ(second.getAdmHandle(), first.getAdmHandle());
    EXPECT_EQ(second.connect(), 1);
    EXPECT_EQ(second.admConnect(), 1);
    EXPECT_EQ(second.disconnect(), 1);
    EXPECT_EQ(second.admDisconnect(), 1);
    // Two log lines and nothing from a third connection: the calls above sent the server nothing.
    EXPECT_EQ(server.logLines().size(), 2u);
    EXPECT_EQ(server.raw(3), "");
}

TEST_F(ZULDInterfaceTest, BothHandlesTakeTheAnswerTimeLimitOfTheSettings)
{
    MmServer server;
    EmulatorConfig settings = settingsFor(server.host(), server.port());
    ZULDInterface defaults(settings);
    EXPECT_EQ(defaults.getHandle()->answerTimeout, EmulatorConfig::DEFAULT_ANSWER_TIMEOUT);
    // Without this the next object would share the handles made with the default limit.
    ZULDInterface::releaseAll();

    TempDir dir;
    // The temporary stream closes at the end of the statement, so the file is complete before
    // readConfigFile reads it.
    std::ofstream(dir.file("zuld6261.cfg")) << "answertimeout = 7\n";
    const std::string file = dir.file("zuld6261.cfg");
    const std::string portText = std::to_string(server.port());
    const char* argv[] = {"zuld6261", "-h", "127.0.0.1", "-P", portText.c_str(), "-cf", file.c_str()};
    std::ostringstream out;
    settings.parseCommandLine(7, argv, out, nullptr);
    ASSERT_EQ(settings.readConfigFile(out), 1) << out.str();
    ZULDInterface zuld(settings);
    EXPECT_EQ(zuld.getHandle()->answerTimeout, 7);
    EXPECT_EQ(zuld.getAdmHandle()->answerTimeout, 7);
}

TEST_F(ZULDInterfaceTest, OneHandleConnectingIsEnough)
{
    struct Case {
        const char* credentials;
        bool connected;
    };
    for (const Case& c :
         std::vector<Case>{{"6261ADM 6261ADM-1\n", true}, {"6261LM 6261LM-1\n", true}, {"someone else\n", false}}) {
        MmServer::Options options;
        options.credentials = c.credentials;
        MmServer server(options);
        ZULDInterface zuld(settingsFor(server.host(), server.port()));
        EXPECT_EQ(zuld.isConnected(), c.connected) << c.credentials;
        // A handle whose hello failed stays, for the API to reconnect later.
        EXPECT_NE(zuld.getHandle(), nullptr);
        EXPECT_NE(zuld.getAdmHandle(), nullptr);
        // Needed in each pass: otherwise the next case would reuse these handles and report not
        // connected, whatever its credentials.
        ZULDInterface::releaseAll();
    }
}

TEST_F(ZULDInterfaceTest, NoServerMeansNotConnected)
{
    ZULDInterface zuld(settingsFor("127.0.0.1", 1));
    EXPECT_FALSE(zuld.isConnected());
    EXPECT_NE(zuld.getHandle(), nullptr);
    EXPECT_NE(zuld.getAdmHandle(), nullptr);
}

} // namespace
