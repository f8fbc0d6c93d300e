/*
 * Runs the topology against the real ip program and checks the result through the namespace list,
 * address listings and traffic between nodes. Each test skips itself without root. The tests cover
 * a working network, its isolation from the outside, cleanup by remove() and by the destructor,
 * the sweep of stale names, and construction that fails.
 */
#include "NetnsTopology.h"

#include "ChildProcess.h"
#include "LmTestHost.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

std::string namespaces()
{
    std::string list;
    NetnsTopology::ip({"netns", "list"}, &list);
    return list;
}

// Compares the whole first word of each line, so a name that is merely a prefix of another does
// not count as listed.
bool listed(const std::string& name)
{
    std::istringstream lines(namespaces());
    std::string line;
    while (std::getline(lines, line)) {
        if (line.substr(0, line.find(' ')) == name) {
            return true;
        }
    }
    return false;
}

// Three nodes on one bridge: a host in one node reaches the listener of a
// host in another at the shared port, and answers come back the same way.
TEST(NetnsTopology, NodesReachEachOtherByAddress)
{
    if (!NetnsTopology::haveRoot()) {
        GTEST_SKIP() << "network namespaces need root";
    }
    NetnsTopology topology("lmnt", 3);
    ASSERT_EQ(topology.size(), 3);
    // Optionals let each host be made inside an Enter block and outlive it, since a socket keeps
    // the namespace it was created in. Declared after topology, the hosts also end before their
    // namespaces do.
    std::optional<LmTestHost> first, third;
    {
        NetnsTopology::Enter in(topology, 0);
        first.emplace(topology.address(0), 6261);
    }
    {
        NetnsTopology::Enter in(topology, 2);
        third.emplace(topology.address(2), 6261);
    }
    LmTestHost::Frame frame = LmTestHost::frame(0x80, {1, 2, 3});
    // Node 2 has the address 10.213.0.3. The test thread is back in its own namespace by now.
    ASSERT_TRUE(first->send(topology.address(2), frame));
    std::vector<LmTestHost::Frame> got = third->collect(1, 5s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], frame);
    ASSERT_TRUE(third->send(topology.address(0), frame));
    EXPECT_EQ(first->collect(1, 5s).size(), 1u);
}

TEST(NetnsTopology, NodesHaveLoopbackAndOnlyTheirOwnAddress)
{
    if (!NetnsTopology::haveRoot()) {
        GTEST_SKIP() << "network namespaces need root";
    }
    NetnsTopology topology("lmnt", 2);
    for (int i = 0; i < 2; ++i) {
        std::string addresses;
        ASSERT_EQ(NetnsTopology::ip({"-n", topology.name(i), "-4", "-o", "addr", "show"}, &addresses), 0);
        EXPECT_NE(addresses.find("inet 127.0.0.1/8"), std::string::npos) << addresses;
        EXPECT_NE(addresses.find("inet " + topology.address(i) + "/24"), std::string::npos) << addresses;
        EXPECT_EQ(addresses.find("inet " + topology.address(1 - i) + "/"), std::string::npos) << addresses;
    }
    std::string outside;
    // Without -n this lists the test's own namespace, where no address of the subnet may show.
    ASSERT_EQ(NetnsTopology::ip({"-4", "-o", "addr", "show"}, &outside), 0);
    EXPECT_EQ(outside.find("10.213.0."), std::string::npos) << outside;
}

TEST(NetnsTopology, ProgramsRunInsideANode)
{
    if (!NetnsTopology::haveRoot()) {
        GTEST_SKIP() << "network namespaces need root";
    }
    NetnsTopology topology("lmnt", 2);
    ChildProcess::Options options;
    options.netns = topology.name(1);
    // Despite the variable's name no packet is sent: the command looks up a route, which node 1
    // has through the /24 on its eth0.
    ChildProcess ping({"/usr/sbin/ip", "-4", "route", "get", topology.address(0)}, options);
    EXPECT_EQ(ping.wait(10s), std::optional<int>(0));
}

TEST(NetnsTopology, NamespacesGoWithTheObject)
{
    if (!NetnsTopology::haveRoot()) {
        GTEST_SKIP() << "network namespaces need root";
    }
    std::vector<std::string> names;
    {
        NetnsTopology topology("lmnt", 2);
        names = {topology.name(0), topology.name(1)};
        for (const auto& n : names) {
            EXPECT_TRUE(listed(n)) << n;
        }
        topology.remove();
        // The second call finds made_ empty and must do no harm; the destructor then makes a
        // third.
        topology.remove();
        for (const auto& n : names) {
            EXPECT_FALSE(listed(n)) << n;
        }
    }
    {
        // Here the destructor alone does the removal, and the name is copied out because it is
        // checked after the object is gone.
        NetnsTopology topology("lmnt", 1);
        names = {topology.name(0)};
    }
    EXPECT_FALSE(listed(names[0]));
    // The prefix also catches the bridge's "-sw" namespace, which name() does not give.
    EXPECT_EQ(namespaces().find("lmnt-" + std::to_string(getpid()) + "-"), std::string::npos) << namespaces();
}

// Namespaces left by a process that has died, and those of this process
// that no topology owns, are removed; those of live processes stay.
TEST(NetnsTopology, StaleNamespacesOfTheTagAreRemoved)
{
    if (!NetnsTopology::haveRoot()) {
        GTEST_SKIP() << "network namespaces need root";
    }
    pid_t dead = fork();
    if (dead == 0) {
        _exit(0);
    }
    ASSERT_GT(dead, 0);
    // Until it is reaped, a zombie still answers kill(pid, 0) and would pass for running, so the
    // wait has to come before the sweep.
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string ofDead = "lmst-" + std::to_string(dead) + "-0-0";
    // The pid is alive, but no topology registered this name, so it counts as a leftover.
    const std::string ofUs = "lmst-" + std::to_string(getpid()) + "-99-0";
    // Pid 1 is always running, so this one must survive.
    const std::string ofLive = "lmst-1-0-0";
    const std::string otherTag = "lmsx-" + std::to_string(dead) + "-0-0";
    for (const auto& n : {ofDead, ofUs, ofLive, otherTag}) {
        ASSERT_EQ(NetnsTopology::ip({"netns", "add", n}), 0) << n;
    }
    {
        // The constructor does the sweep, before it makes its own namespaces.
        NetnsTopology topology("lmst", 1);
        EXPECT_FALSE(listed(ofDead));
        EXPECT_FALSE(listed(ofUs));
        EXPECT_TRUE(listed(ofLive));
        EXPECT_TRUE(listed(otherTag));
        EXPECT_TRUE(listed(topology.name(0)));
    }
    // No topology owns the two survivors, so the test deletes them itself.
    for (const auto& n : {ofLive, otherTag}) {
        EXPECT_EQ(NetnsTopology::ip({"netns", "delete", n}), 0) << n;
    }
}

TEST(NetnsTopology, AFailedStepRemovesWhatWasMade)
{
    if (!NetnsTopology::haveRoot()) {
        GTEST_SKIP() << "network namespaces need root";
    }
    EXPECT_THROW(NetnsTopology("lmnt", 0), std::invalid_argument);
    // Namespace names become file names under /run/netns, so the slash makes the very first add
    // fail.
    EXPECT_THROW(NetnsTopology("bad/tag", 1), std::runtime_error);
    EXPECT_EQ(namespaces().find("bad/tag"), std::string::npos);
}

} // namespace
