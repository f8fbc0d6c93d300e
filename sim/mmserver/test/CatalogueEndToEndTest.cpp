// The mmserver binary with --catalogue, spoken to over loopback with the
// statements the client API sends.

#include "FileWait.h"
#include "MmServer.h"
#include "TestClient.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Inserting the stream buffer copies the whole file in one step, line ends included.
// MMSERVER_FIXTURES must be a string literal, since it is joined to the file name at compile time.
std::string demoFixture()
{
    std::ifstream in(MMSERVER_FIXTURES "/demo.cat");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The catalogue option takes the fixture's text, not a path, so a test can pass the demo file's
// content or a few lines written in place. With the default script the catalogue alone decides the
// answers.
MmServer::Options withCatalogue(const std::string& fixture, const std::string& script = "")
{
    MmServer::Options o;
    o.catalogue = fixture;
    o.script = script;
    return o;
}

// Does the handshake and reads the welcome, so that the next statement() returns the answer to the
// test's own first request. It uses EXPECT because an ASSERT macro returns without a value and
// cannot stand in a function that returns one. The tests declare the client after the server, so
// it is destroyed first.
std::unique_ptr<TestClient> greeted(const MmServer& server)
{
    auto client = std::make_unique<TestClient>(server.host(), server.port());
    client->send("hello client[\"6261LM\"] instance[\"zuld\"] password[\"\"] language[\"mmp\"] ;\n");
    EXPECT_EQ(client->statement(), "welcome language[\"mmp\"] servername[\"mmserver\"];");
    return client;
}

// The order of the attributes here is the order of the values in the answer, so both must be
// changed together. The order clause makes the sequence of the drives predictable for a comparison
// of the whole statement.
const char* const drivesRequest =
    "show task[\"D\"] report[Drive.\"DriveName\" Drive.\"Manufacturer\" Drive.\"Model\" Drive.\"SerialNumber\" "
    "Drive.\"LibraryName\" Drive.\"DriveGroupName\" Drive.\"CartridgePCL\" Drive.\"DriveStateHard\" "
    "Drive.\"DriveDisabled\" Drive.\"DriveBroken\" Drive.\"DriveNumberMounts\"] number[1..32] "
    "order[strlohi(Drive.\"DriveName\")];\n";

TEST(CatalogueEndToEnd, AnswersFromTheDemoFixture)
{
    MmServer server(withCatalogue(demoFixture()));
    auto client = greeted(server);
    client->send(drivesRequest);
    EXPECT_EQ(client->statement(), "response task[\"D\"] accepted;");
    // One text group per drive, with eleven values each. DRV2 is loaded with JA0003 and still
    // reports 0 mounts: a cartridge that the fixture puts into a drive is not counted as a mount.
    EXPECT_EQ(client->statement(), "response task[\"D\"] success "
                                   "text[\"DRV1\" \"IBM\" \"3592E07\" \"0000078A0001\" \"LIB1\" \"DG1\" \"\" "
                                   "\"unloaded\" \"false\" \"false\" \"0\"] "
                                   "text[\"DRV2\" \"IBM\" \"3592E07\" \"0000078A0002\" \"LIB1\" \"DG1\" \"JA0003\" "
                                   "\"loaded\" \"false\" \"false\" \"0\"] "
                                   "text[\"DRV3\" \"IBM\" \"ULT3580-TD8\" \"1013000003\" \"LIB2\" \"DG2\" \"\" "
                                   "\"unloaded\" \"false\" \"false\" \"0\"];");
    // Both statements travel in one send, so the server has to split its input at the statement
    // ends and answer in order. They also show two kinds of nothing found: a show without a match
    // succeeds with no text, while an unmount of an unknown volume is an error.
    client->send("show task[\"E\"] report[Slot.\"SlotName\"] match[streq(Volume.\"VolumeName\" \"NOSUCH\")];\n"
                 "unmount task[\"F\"] volname[\"NOSUCH\"];\n");
    EXPECT_EQ(client->statement(), "response task[\"E\"] accepted;");
    EXPECT_EQ(client->statement(), "response task[\"E\"] success;");
    EXPECT_EQ(client->statement(), "response task[\"F\"] accepted;");
    auto error = client->statement();
    // Stops the test when no statement came, because the lines below dereference the result. rfind
    // with position 0 only tries the start of the string, so it serves as a test of the prefix.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("response task[\"F\"] error [\"VRZ1401E\" \"VRZ1401E ", 0), 0u) << *error;
    EXPECT_NE(error->find("loctext[\"EN\""), std::string::npos) << *error;
}

// A mount that the client does not wait for: other requests are answered
// meanwhile, and the mount's final follows later on the same connection.
TEST(CatalogueEndToEnd, ALateFinalOnTheSameConnection)
{
    MmServer server(withCatalogue(demoFixture()));
    auto client = greeted(server);
    // The demo fixture sets a mount time of 1000 ms, which leaves room to send and answer the show
    // below before this mount ends.
    client->send("mount task[\"0x1f\"] volname[\"JA0001\"] report[MountLogical.\"MountLogicalHandle\"] "
                 "drive[\"DRV1\"] when[\"blocking\"] where[\"127.0.0.1\"];\n");
    EXPECT_EQ(client->statement(), "response task[\"0x1f\"] accepted;");
    // Looks the mount up by the task name that the client gave it. With reportmode[number] the
    // answer is a count, so "1" proves that the mount was still a task when the show was answered.
    client->send("show task[\"C\"] reportmode[number] report[Task.\"TaskId\"] "
                 "match[streq(Task.\"ClientTaskId\" \"0x1f\")];\n");
    EXPECT_EQ(client->statement(), "response task[\"C\"] accepted;");
    EXPECT_EQ(client->statement(), "response task[\"C\"] success text[\"1\"];");
    auto final = client->statement();
    ASSERT_TRUE(final);
    EXPECT_EQ(final->rfind("response task[\"0x1f\"] success text[\"", 0), 0u) << *final;

    // A second connection sees the cartridge in DRV1 and the mount count raised from 0 to 1, so
    // the catalogue belongs to the server and not to a connection. Reading the final first makes
    // sure that the mount is complete by now.
    auto other = greeted(server);
    other->send("show task[\"G\"] report[Drive.\"CartridgePCL\" Drive.\"DriveNumberMounts\"] "
                "match[streq(Drive.\"DriveName\" \"DRV1\")];\n");
    EXPECT_EQ(other->statement(), "response task[\"G\"] accepted;");
    EXPECT_EQ(other->statement(), "response task[\"G\"] success text[\"JA0001\" \"1\"];");
}

// DRV2 holds JA0003 in the demo fixture, so this mount waits for it.
const char* const waitingMount = "mount task[\"M\"] volname[\"JA0001\"] report[MountLogical.\"MountLogicalHandle\"] "
                                 "drive[\"DRV2\"] when[\"blocking\"] where[\"127.0.0.1\"];\n";

// A real server answers each task on the connection of the client that
// sent it, also when another client's statement ends the task.
TEST(CatalogueEndToEnd, AWaitingMountsFinalGoesToItsOwnConnection)
{
    struct Case {
        const char* name;
        std::string request; // from the other client
        const char* task;
        std::string final; // the head of the mount's final
    };
    // Two ways to end the waiting mount from outside: the unmount empties DRV2, so the mount goes
    // on and succeeds, while the cancel ends it without a drive.
    const Case cases[] = {
        {"FreedByAnUnmount", "unmount task[\"U\"] volname[\"JA0003\"];\n", "U", "response task[\"M\"] success text[\""},
        {"Cancelled", "cancel task[\"X\"] match[streq(Task.\"ClientTaskId\" \"M\")];\n", "X",
         "response task[\"M\"] cancelled;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server, because the one before has moved cartridges or ended
        // tasks.
        MmServer server(withCatalogue(demoFixture()));
        auto mounter = greeted(server);
        mounter->send(waitingMount);
        // Reading this answer before the other client sends anything fixes the order. Otherwise
        // the unmount or the cancel could reach the server first and find no waiting mount.
        EXPECT_EQ(mounter->statement(), "response task[\"M\"] accepted;");
        auto other = greeted(server);
        other->send(c.request);
        EXPECT_EQ(other->statement(), "response task[\"" + std::string(c.task) + "\"] accepted;");
        EXPECT_EQ(other->statement(), "response task[\"" + std::string(c.task) + "\"] success;");
        auto final = mounter->statement();
        ASSERT_TRUE(final);
        EXPECT_EQ(final->rfind(c.final, 0), 0u) << *final;
        // Had the final gone to the other client too, it would come before
        // the answers to a request sent after the final arrived.
        other->send("show task[\"S\"] reportmode[number] report[Task.\"TaskId\"];\n");
        EXPECT_EQ(other->statement(), "response task[\"S\"] accepted;");
        // The count is 0 because the mount and the request that ended it are both finished, and
        // the show does not count itself.
        EXPECT_EQ(other->statement(), "response task[\"S\"] success text[\"0\"];");
    }
}

TEST(CatalogueEndToEnd, AFinalForAConnectionThatHasClosedIsDroppedWithANote)
{
    MmServer server(withCatalogue(demoFixture()));
    {
        // The inner block ends the client's life, and with it the connection, while its mount is
        // still waiting for DRV2.
        auto mounter = greeted(server);
        mounter->send(waitingMount);
        EXPECT_EQ(mounter->statement(), "response task[\"M\"] accepted;");
    }
    // The unmount must not be sent before the server has noticed the close. Without this wait the
    // mount could end while connection 1 still counts as open, and its final would be sent instead
    // of dropped.
    ASSERT_TRUE(waitForCondition(
        server.dir().path(),
        [&] { return server.errorOutput().find("connection 1 closed by the client") != std::string::npos; },
        std::chrono::seconds(10)));
    auto other = greeted(server);
    other->send("unmount task[\"U\"] volname[\"JA0003\"];\n");
    EXPECT_EQ(other->statement(), "response task[\"U\"] accepted;");
    EXPECT_EQ(other->statement(), "response task[\"U\"] success;");
    // Connections are numbered from 1 in the order they were made, so the mounter is 1 and the
    // other client is 2. The note quotes a success, which shows that the mount was carried out
    // although nobody was left to hear of it.
    EXPECT_NE(server.errorOutput().find("connection 1 has closed; dropped the answer to a statement of "
                                        "connection 2: response task[\"M\"] success text["),
              std::string::npos)
        << server.errorOutput();
}

TEST(CatalogueEndToEnd, ScriptRulesComeBeforeTheCatalogueAndOtherVerbsPassOn)
{
    // The demo fixture has no DRV9, so the catalogue alone would answer the show with a success
    // without text. The error can therefore only come from the script's rule. The ping does not
    // contain DRV9 and gets past that rule.
    MmServer server(withCatalogue(demoFixture(), "on DRV9\n  error [\"VRZ3004E\" \"VRZ3004E drive error\"]\nend\n"));
    auto client = greeted(server);
    client->send("show task[\"S\"] report[Drive.\"Model\"] match[streq(Drive.\"DriveName\" \"DRV9\")];\n"
                 "ping task[\"Y\"];\n");
    EXPECT_EQ(client->statement(), "response task[\"S\"] accepted;");
    EXPECT_EQ(client->statement(), "response task[\"S\"] error [\"VRZ3004E\" \"VRZ3004E drive error\"];");
    EXPECT_EQ(client->statement(), "response task[\"Y\"] accepted;");
    EXPECT_EQ(client->statement(), "response task[\"Y\"] success;");
}

TEST(CatalogueEndToEnd, ABadFixtureKeepsTheServerFromStarting)
{
    try {
        MmServer server(withCatalogue("Library LibraryName=L1\nTape Name=x\n"));
        // FAIL records the failure and returns; it does not throw, so the handler below runs only
        // for an exception from the constructor.
        FAIL() << "started";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("catalogue:2: unknown object kind \"Tape\""), std::string::npos)
            << e.what();
    }
}

} // namespace
