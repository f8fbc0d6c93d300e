// The PRSD5 cursors against the stand-in's catalogue: pages of a group in
// the order of the last moves, the positions stored on the group, shared,
// expired and cleaned up, and a second process that goes on from a position
// the first one stored.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CatalogueInternal.h"
#include "MmServer.h"
#include "PRSD5State.h"
#include "zuldcapi.h"

namespace {

// Instance 5 of a mask of eight bits: numbers 0x105, 0x205, ...
constexpr unsigned kInstance = 5;
constexpr unsigned kMask = 0xFF;
constexpr unsigned kLifetime = 3600;

// Three cartridges in G1, two of them moved in the same millisecond, and
// one in another group; positions (fixture attributes) on G1 as given.
std::string catalogue(const std::string& positions = "")
{
    return "CartridgeGroup CartridgeGroupName=G1 " + positions +
           "\n"
           "CartridgeGroup CartridgeGroupName=OTHER\n"
           "Cartridge CartridgePCL=C01 CartridgeGroupName=G1 "
           "CartridgeTimeMovedLast=\"2024-02-28 23:59:59.999\"\n"
           "Cartridge CartridgePCL=C02 CartridgeGroupName=G1 "
           "CartridgeTimeMovedLast=\"2024-02-28 23:59:59.999\"\n"
           "Cartridge CartridgePCL=C03 CartridgeGroupName=G1 "
           "CartridgeTimeMovedLast=\"2024-02-29 00:00:00.000\"\n"
           "Cartridge CartridgePCL=X01 CartridgeGroupName=OTHER "
           "CartridgeTimeMovedLast=\"2024-02-29 00:00:00.000\"\n";
}

class PRSD5E2E : public ::testing::Test {
protected:
    void TearDown() override { zuldDeleteHandle(&h); }

    void start(const std::string& catalogue)
    {
        MmServer::Options options;
        options.catalogue = catalogue;
        server = std::make_unique<MmServer>(options);
        h = connect();
    }

    ZULDHandle connect() const
    {
        ZULDHandle handle = zuldCreateHandle();
        EXPECT_EQ(zuldConnect(handle, server->host().c_str(), server->port(), "app", "ai", "pw"), 1);
        return handle;
    }

    // The positions stored on the group, by attribute name.
    std::map<std::string, std::string> positions() const
    {
        std::map<std::string, std::string> all;
        getObjectAttributes(h, "CartridgeGroup", R"(streq(CartridgeGroup."CartridgeGroupName" "G1"))", all);
        std::map<std::string, std::string> stored;
        for (const auto& [name, value] : all)
            if (name.compare(0, 6, "ORVSEQ") == 0)
                stored[name] = value;
        return stored;
    }

    std::vector<std::string> statementsFrom(std::size_t first) const
    {
        const std::vector<std::string> all = server->statements();
        return first < all.size() ? std::vector<std::string>(all.begin() + first, all.end())
                                  : std::vector<std::string>{};
    }

    static std::vector<std::string> pcls(const zuldPRSD5* carts, unsigned n)
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < n; ++i)
            out.push_back(carts[i].pcl);
        return out;
    }

    static int count(const std::vector<std::string>& statements, const std::string& piece)
    {
        int n = 0;
        for (const std::string& s : statements)
            n += s.find(piece) != std::string::npos;
        return n;
    }

    std::unique_ptr<MmServer> server;
    ZULDHandle h = nullptr;
    zuldPRSD5 carts[ZULD_PRSD5_PAGE];
};

TEST_F(PRSD5E2E, PagesFromTheStartAndOnFromAStoredPosition)
{
    start(catalogue());
    ASSERT_EQ(zuldInitPRSD5(h, "G1", kInstance, kMask, kLifetime), 1);

    unsigned seqNo = 0;
    unsigned n = 0;
    std::size_t mark = server->statements().size();
    ASSERT_EQ(zuldGetPRSD5(h, "G1", &seqNo, carts, &n), 1);
    EXPECT_EQ(pcls(carts, n), (std::vector<std::string>{"C01", "C02", "C03"}));
    EXPECT_EQ(seqNo, 0x105u);
    std::vector<std::string> sent = statementsFrom(mark);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find(R"( number[1..100] match[streq(Cartridge."CartridgeGroupName" "G1")] )"
                           R"(order[strlohi(Cartridge."CartridgeTimeMovedLast")strlohi(Cartridge."CartridgePCL")];)"),
              std::string::npos)
        << sent[0];
    const std::map<std::string, std::string> stored = positions();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored.count("ORVSEQ00000105"), 1u);
    EXPECT_EQ(stored.at("ORVSEQ00000105").rfind("C03/2024-02-29 00:00:00.000/", 0), 0u);

    // Nothing moved since: no results, the cursor stays, nothing is written.
    mark = server->statements().size();
    n = 7;
    ASSERT_EQ(zuldGetPRSD5(h, "G1", &seqNo, carts, &n), 1);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(seqNo, 0x105u);
    sent = statementsFrom(mark);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(count(sent, "attribute task"), 0);

    // A cartridge that moves later comes next, under a new number.
    ASSERT_EQ(zuldSetCartridgeAttribute(h, "C01", "CartridgeTimeMovedLast", "2024-03-01 10:00:00.000"), 1);
    ASSERT_EQ(zuldGetPRSD5(h, "G1", &seqNo, carts, &n), 1);
    EXPECT_EQ(pcls(carts, n), std::vector<std::string>{"C01"});
    EXPECT_EQ(seqNo, 0x205u);
    EXPECT_EQ(positions().count("ORVSEQ00000205"), 1u);
}

// A position at the last millisecond of a day: the cartridges that moved in
// that millisecond with a greater PCL, and those of the next day.
TEST_F(PRSD5E2E, APositionAtTheEndOfADay)
{
    start(catalogue("+ORVSEQ00000305=\"C01/2024-02-28 23:59:59.999/99999999999\""));
    ASSERT_EQ(zuldInitPRSD5(h, "G1", kInstance, kMask, kLifetime), 1);
    unsigned seqNo = 0x305;
    unsigned n = 0;
    const std::size_t mark = server->statements().size();
    ASSERT_EQ(zuldGetPRSD5(h, "G1", &seqNo, carts, &n), 1);
    EXPECT_EQ(pcls(carts, n), (std::vector<std::string>{"C02", "C03"}));
    const std::vector<std::string> sent = statementsFrom(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent[0].find(
                  R"(match[and(streq(Cartridge."CartridgeGroupName" "G1")or(and(strgt(Cartridge."CartridgePCL" "C01"))"
                  R"(strge(Cartridge."CartridgeTimeMovedLast" "2024-02-28 23:59:59.999"))"
                  R"(strlt(Cartridge."CartridgeTimeMovedLast" "2024-02-29 00:00:00.000")))"
                  R"(strge(Cartridge."CartridgeTimeMovedLast" "2024-02-29 00:00:00.000")))])"),
              std::string::npos)
        << sent[0];
    // The stored number raised the instance's highest one.
    EXPECT_EQ(seqNo, 0x405u);
}

TEST_F(PRSD5E2E, InitLoadsOwnNumbersAndCleansUpNamesThatAreNone)
{
    start(catalogue("+ORVSEQ00000105=\"C01/2024-02-28 23:59:59.999/99999999999\" "
                    "+ORVSEQ00000205=\"C02/2024-02-28 23:59:59.999/99999999999\" "
                    "+ORVSEQ00000906=\"C02/2024-02-28 23:59:59.999/99999999999\" "
                    "+ORVSEQ12=junk"));
    ASSERT_EQ(zuldInitPRSD5(h, "G1", kInstance, kMask, kLifetime), 1);
    std::map<std::string, std::string> stored = positions();
    EXPECT_EQ(stored.count("ORVSEQ12"), 0u);
    EXPECT_EQ(stored.size(), 3u);
    // Only this instance's numbers count: the next one follows 0x205.
    unsigned seqNo = 0;
    unsigned n = 0;
    ASSERT_EQ(zuldGetPRSD5(h, "G1", &seqNo, carts, &n), 1);
    EXPECT_EQ(seqNo, 0x305u);
}

TEST_F(PRSD5E2E, CallersAtOnePositionShareItsNumber)
{
    start(catalogue());
    ASSERT_EQ(zuldInitPRSD5(h, "G1", kInstance, kMask, kLifetime), 1);
    unsigned first = 0, second = 0;
    unsigned n = 0;
    const std::size_t mark = server->statements().size();
    ASSERT_EQ(zuldGetPRSD5(h, "G1", &first, carts, &n), 1);
    ASSERT_EQ(zuldGetPRSD5(h, "G1", &second, carts, &n), 1);
    EXPECT_EQ(first, 0x105u);
    EXPECT_EQ(second, first);
    // Each call writes the position again, with its own expiry.
    EXPECT_EQ(count(statementsFrom(mark), R"(set[CartridgeGroup."ORVSEQ00000105" "C03/)"), 2);
    EXPECT_EQ(positions().size(), 1u);
}

// A position whose time has passed leaves the group at the next page with
// results; another instance's position stays.
TEST_F(PRSD5E2E, ExpiredPositionsLeaveTheGroup)
{
    start(catalogue("+ORVSEQ00000105=\"C01/2024-02-28 23:59:59.999/1\" "
                    "+ORVSEQ00000106=\"C01/2024-02-28 23:59:59.999/1\""));
    ASSERT_EQ(zuldInitPRSD5(h, "G1", kInstance, kMask, kLifetime), 1);
    unsigned seqNo = 0;
    unsigned n = 0;
    ASSERT_EQ(zuldGetPRSD5(h, "G1", &seqNo, carts, &n), 1);
    const std::map<std::string, std::string> stored = positions();
    EXPECT_EQ(stored.count("ORVSEQ00000105"), 0u);
    EXPECT_EQ(stored.count("ORVSEQ00000106"), 1u);
    ASSERT_EQ(stored.count("ORVSEQ00000205"), 1u);
    EXPECT_EQ(stored.at("ORVSEQ00000205").rfind("C03/", 0), 0u);
    EXPECT_EQ(seqNo, 0x205u);
}

TEST_F(PRSD5E2E, PositionsNotInTheCache)
{
    start(catalogue());
    ASSERT_EQ(zuldInitPRSD5(h, "G1", kInstance, kMask, kLifetime), 1);

    // Written by another instance after this one loaded its cache: read from
    // the group each time, not cached.
    ASSERT_EQ(setObjectAttribute(h, "streq", "CartridgeGroup", "CartridgeGroupName", "G1", "ORVSEQ00000206",
                                 "C02/2024-02-28 23:59:59.999/99999999999"),
              1);
    const std::size_t mark = server->statements().size();
    for (int call = 0; call < 2; ++call) {
        unsigned seqNo = 0x206;
        unsigned n = 0;
        ASSERT_EQ(zuldGetPRSD5(h, "G1", &seqNo, carts, &n), 1);
        EXPECT_EQ(pcls(carts, n), std::vector<std::string>{"C03"});
    }
    EXPECT_EQ(count(statementsFrom(mark), R"(report[CartridgeGroup."ORVSEQ00000206"])"), 2);

    // A number whose position is gone from cache and group.
    unsigned gone = 0x705;
    unsigned n = 3;
    EXPECT_EQ(zuldGetPRSD5(h, "G1", &gone, carts, &n), 2);
    EXPECT_EQ(gone, 0x705u);
}

// Positions as read back from the group are checked before they are used:
// an impossible time or a PCL that cannot be quoted makes no page request,
// and a name that is no position's is removed.
TEST_F(PRSD5E2E, PositionsTheClientCannotHaveStored)
{
    start(catalogue("+ORVSEQ00000105=\"C01/2024-13-01 00:00:00.000/99999999999\" "
                    "+ORVSEQ00000205=\"C0\\\"1/2024-02-28 23:59:59.999/99999999999\" "
                    "+ORVSEQ0000010Z=junk"));
    ASSERT_EQ(zuldInitPRSD5(h, "G1", kInstance, kMask, kLifetime), 1);
    EXPECT_EQ(positions().count("ORVSEQ0000010Z"), 0u);
    const std::size_t mark = server->statements().size();
    for (unsigned number : {0x105u, 0x205u}) {
        unsigned seqNo = number;
        unsigned n = 3;
        EXPECT_EQ(zuldGetPRSD5(h, "G1", &seqNo, carts, &n), 2) << number;
        EXPECT_EQ(seqNo, number);
    }
    EXPECT_EQ(statementsFrom(mark).size(), 0u);
}

// Reads what the other end of a pipe sends, at most 10 seconds.
bool readAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1)
            return false;
        const ssize_t got = read(fd, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// A second process of the same instance, started before the first one made
// its position: the number is in no cache of its own, so it goes on from
// the attribute the first process stored.
TEST_F(PRSD5E2E, ASecondProcessGoesOnFromTheStoredPosition)
{
    start(catalogue());
    ASSERT_EQ(zuldInitPRSD5(h, "G1", kInstance, kMask, kLifetime), 1);
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);

    struct Outcome {
        int init;
        int status;
        unsigned seqNo;
        unsigned n;
        char first[17];
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Outcome out{};
        ZULDHandle mine = connect();
        out.init = zuldInitPRSD5(mine, "G1", kInstance, kMask, kLifetime);
        char ready = 'r';
        unsigned seqNo = 0;
        if (write(toParent[1], &ready, 1) == 1 && readAll(toChild[0], &seqNo, sizeof seqNo)) {
            out.status = zuldGetPRSD5(mine, "G1", &seqNo, carts, &out.n);
            out.seqNo = seqNo;
            if (out.n > 0)
                std::memcpy(out.first, carts[0].pcl, sizeof out.first);
        }
        const bool told = write(toParent[1], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
        _exit(told ? 0 : 1);
    }

    char ready = 0;
    ASSERT_TRUE(readAll(toParent[0], &ready, 1));
    unsigned seqNo = 0;
    unsigned n = 0;
    ASSERT_EQ(zuldGetPRSD5(h, "G1", &seqNo, carts, &n), 1);
    ASSERT_EQ(seqNo, 0x105u);
    ASSERT_EQ(zuldSetCartridgeAttribute(h, "C01", "CartridgeTimeMovedLast", "2024-03-01 10:00:00.000"), 1);
    ASSERT_EQ(write(toChild[1], &seqNo, sizeof seqNo), static_cast<ssize_t>(sizeof seqNo));

    Outcome out{};
    const bool told = readAll(toParent[0], &out, sizeof out);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(fd);
    ASSERT_TRUE(told);
    EXPECT_EQ(out.init, 1);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.n, 1u);
    EXPECT_STREQ(out.first, "C01");
    // Its own next number: it knows 0x105 from the group now.
    EXPECT_EQ(out.seqNo, 0x205u);
    EXPECT_EQ(positions().count("ORVSEQ00000205"), 1u);
}

} // namespace
