#include "MmServer.h"
#include "TestClient.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const std::string hello = "hello client[\"app\"] instance[\"ai\"] password[\"pw\"] language[\"mmp\"] ;\n";
const std::string welcome = "welcome language[\"mmp\"] servername[\"mmserver\"];";

}  // namespace

TEST(MmServer, GreetsAndAnswersWithTheDefault)
{
    MmServer server;
    TestClient client(server.host(), server.port());
    client.send(hello);
    EXPECT_EQ(client.statement(), welcome);
    client.send("show task[\"T1\"] report[Drive.\"DriveName\"];\n");
    EXPECT_EQ(client.statement(), "response task[\"T1\"] accepted;");
    EXPECT_EQ(client.statement(), "response task[\"T1\"] success;");
}
