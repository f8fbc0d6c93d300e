// The pieces of the PRSD5 cursors that need no server: the attribute names
// and values positions are stored in, the drawing of fresh numbers, and the
// entry counter.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PRSD5State.h"
#include "zuldcapi.h"

namespace {

TEST(PRSD5, AttributeNames)
{
    EXPECT_EQ(positionName(0x205), "ORVSEQ00000205");
    EXPECT_EQ(positionName(0xABCDEF01u), "ORVSEQABCDEF01");

    struct Case {
        const char* name;
        bool valid;
        std::uint32_t seqNo;
    } cases[] = {
        {"ORVSEQ00000105", true, 0x105}, {"ORVSEQ0000abCD", true, 0xABCD}, {"ORVSEQFFFFFFFF", true, 0xFFFFFFFFu},
        {"ORVSEQ12", false, 0},          {"ORVSEQ000001050", false, 0},    {"ORVSEQ0000010Z", false, 0},
        {"ORVSEQ -000105", false, 0},    {"orvseq00000105", false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t seqNo = 7;
        EXPECT_EQ(positionNumber(c.name, &seqNo), c.valid) << c.name;
        EXPECT_EQ(seqNo, c.valid ? c.seqNo : 7u) << c.name;
    }
}

TEST(PRSD5, AttributeValues)
{
    struct Case {
        const char* value;
        const char* pcl;
        const char* tml;
        std::uint64_t expire;
    } cases[] = {
        {"ABC123/2024-05-06 07:08:09.123/1700000000", "ABC123", "2024-05-06 07:08:09.123", 1700000000},
        {"ABC123/2024-05-06 07:08:09.123/18446744073709551615", "ABC123", "2024-05-06 07:08:09.123",
         18446744073709551615ull},
        // No valid position: what is missing stays empty, and the expiry 0
        // makes it expire at the next page.
        {"ABC123", "ABC123", "", 0},
        {"ABC123/2024-05-06 07:08:09.123", "ABC123", "2024-05-06 07:08:09.123", 0},
        {"ABC123/2024-05-06 07:08:09.123/", "ABC123", "2024-05-06 07:08:09.123", 0},
        {"ABC123/2024-05-06 07:08:09.123/12x", "ABC123", "2024-05-06 07:08:09.123", 0},
        {"ABC123/2024-05-06 07:08:09.123/-5", "ABC123", "2024-05-06 07:08:09.123", 0},
        {"ABC123/2024-05-06 07:08:09.123/18446744073709551616", "ABC123", "2024-05-06 07:08:09.123", 0},
        // Fields longer than the record's are cut.
        {"0123456789ABCDEFGH/0123456789012345678901234567/1", "0123456789ABCDEF", "012345678901234567890123", 1},
    };
    for (const Case& c : cases) {
        const seqNoItem item = parsePosition(0x105, c.value);
        EXPECT_EQ(item.seqNo, 0x105u) << c.value;
        EXPECT_STREQ(item.pcl, c.pcl) << c.value;
        EXPECT_STREQ(item.tml, c.tml) << c.value;
        EXPECT_EQ(item.expire, c.expire) << c.value;
    }
    const seqNoItem item = parsePosition(1, "ABC123/2024-05-06 07:08:09.123/1700000000");
    EXPECT_EQ(positionValue(item), "ABC123/2024-05-06 07:08:09.123/1700000000");
}

TEST(PRSD5, DrawsTheNextFreeNumberOfTheInstance)
{
    constexpr std::uint32_t kMask = 0xFF;
    constexpr std::uint32_t kLastBelowLimit = 0xFFFFFE05; // the complement of the mask is 0xFFFFFF00
    struct Case {
        const char* name;
        std::uint32_t maxSeqNo;
        std::vector<std::uint32_t> cached;
        std::uint32_t drawn;
    } cases[] = {
        {"first", 5, {}, 0x105},
        {"skips cached", 5, {0x105, 0x205}, 0x305},
        {"other instances do not block", 0x105, {0x206}, 0x205},
        {"wraps below the limit", kLastBelowLimit, {}, 0x105},
        {"wraps to the next free", kLastBelowLimit, {0x105}, 0x205},
        // A number near the top read from the server must not wrap round
        // past the limit to a small one in 32 bits.
        {"above the limit", 0xFFFFFF05, {}, 0x105},
    };
    for (const Case& c : cases) {
        PRSD5State state;
        state.instanceID = 5;
        state.instanceMask = kMask;
        state.instanceInc = kMask + 1;
        state.maxSeqNo = c.maxSeqNo;
        std::map<std::uint32_t, seqNoItem> cache;
        for (std::uint32_t n : c.cached)
            cache[n] = seqNoItem{n, "", "", 0};
        std::uint32_t drawn = 0;
        ASSERT_TRUE(drawSeqNo(state, cache, &drawn)) << c.name;
        EXPECT_EQ(drawn, c.drawn) << c.name;
        EXPECT_EQ(state.maxSeqNo, c.drawn) << c.name;
    }
}

TEST(PRSD5, NoFreeNumberAfterTheSecondWrap)
{
    // Instance 0 with the top two bits as its counter has two numbers below
    // the limit 0xC0000000.
    PRSD5State state;
    state.instanceMask = 0x3FFFFFFF;
    state.instanceInc = 0x40000000;
    std::map<std::uint32_t, seqNoItem> cache;
    cache[0x40000000] = seqNoItem{0x40000000, "", "", 0};
    std::uint32_t drawn = 0;
    ASSERT_TRUE(drawSeqNo(state, cache, &drawn));
    EXPECT_EQ(drawn, 0x80000000u);
    cache[drawn] = seqNoItem{drawn, "", "", 0};
    drawn = 0;
    EXPECT_FALSE(drawSeqNo(state, cache, &drawn));
    EXPECT_EQ(drawn, 0u);

    // A mask of every bit leaves no number at all.
    PRSD5State full;
    full.instanceMask = 0xFFFFFFFF;
    full.instanceInc = 0;
    EXPECT_FALSE(drawSeqNo(full, {}, &drawn));
}

// A handle whose requests fail at once: no server, one send attempt.
ZULDHandle unreachableHandle()
{
    ZULDHandle h = zuldCreateHandle();
    h->numRetries = 1;
    return h;
}

// Every way out of both functions gives the entry back: after each call the
// counter is where it was before.
TEST(PRSD5, EveryReturnGivesTheEntryBack)
{
    ZULDHandle h = unreachableHandle();
    unsigned seqNo = 0;
    unsigned numResults = 0;
    zuldPRSD5 carts[ZULD_PRSD5_PAGE];
    ASSERT_EQ(zuldInitPRSD5(h, "G", 5, 0xFF, 60), 1);

    struct Case {
        const char* name;
        std::function<int()> call;
        int status;
    } cases[] = {
        {"init, no handle", [&] { return zuldInitPRSD5(nullptr, "G", 5, 0xFF, 60); }, 0},
        {"init, no group", [&] { return zuldInitPRSD5(h, nullptr, 5, 0xFF, 60); }, 2},
        {"init, unquotable group", [&] { return zuldInitPRSD5(h, "G\"", 5, 0xFF, 60); }, 2},
        {"init, unreachable", [&] { return zuldInitPRSD5(h, "G", 5, 0xFF, 60); }, 1},
        {"get, no handle", [&] { return zuldGetPRSD5(nullptr, "G", &seqNo, carts, &numResults); }, 0},
        {"get, no group", [&] { return zuldGetPRSD5(h, nullptr, &seqNo, carts, &numResults); }, 2},
        {"get, no cursor", [&] { return zuldGetPRSD5(h, "G", nullptr, carts, &numResults); }, 2},
        {"get, no count", [&] { return zuldGetPRSD5(h, "G", &seqNo, carts, nullptr); }, 2},
        {"get, unquotable group", [&] { return zuldGetPRSD5(h, "G;", &seqNo, carts, &numResults); }, 2},
        {"get, unreachable", [&] { return zuldGetPRSD5(h, "G", &seqNo, carts, &numResults); }, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.status) << c.name;
        EXPECT_EQ(prsd5State().inPRSD5.load(), 0u) << c.name;
    }

    // While a call runs every other one is turned away, and the refusal does
    // not keep the counter raised either.
    {
        const PRSD5Entry running;
        ASSERT_TRUE(running.alone());
        EXPECT_EQ(zuldGetPRSD5(h, "G", &seqNo, carts, &numResults), 19);
        EXPECT_EQ(zuldInitPRSD5(h, "G", 5, 0xFF, 60), 19);
        EXPECT_EQ(prsd5State().inPRSD5.load(), 1u);
    }
    EXPECT_EQ(prsd5State().inPRSD5.load(), 0u);
    EXPECT_EQ(zuldGetPRSD5(h, "G", &seqNo, carts, &numResults), 3);
    zuldDeleteHandle(&h);
}

// Needs a process in which nothing initialised the cursors yet.
TEST(PRSD5DeathTest, ACallBeforeInitDoesNotLockInit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ZULDHandle h = unreachableHandle();
            unsigned seqNo = 0;
            unsigned numResults = 0;
            zuldPRSD5 carts[ZULD_PRSD5_PAGE];
            const int before = zuldGetPRSD5(h, "G", &seqNo, carts, &numResults);
            const int init = zuldInitPRSD5(h, "G", 5, 0xFF, 60);
            const int after = zuldGetPRSD5(h, "G", &seqNo, carts, &numResults);
            zuldDeleteHandle(&h);
            std::exit(before == 19 && init == 1 && after == 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
