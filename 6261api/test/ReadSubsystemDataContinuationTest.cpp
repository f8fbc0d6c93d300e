// The per-host inventory positions: bounded however many addresses and
// host ids send requests, and never overflowing however often a host
// continues.
#include "InventoryContinuation.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// 300 other hosts come by, at most 50 between two touches. Advancing by 0 leaves the position at
// 101 but renews the entry, so it outlives them.
TEST(InventoryContinuation, HostsBeyondTheBoundPushOutTheLeastRecentlyUsed)
{
    InventoryContinuation positions;
    positions.restart("10.0.0.1", 1);
    EXPECT_EQ(positions.advance("10.0.0.1", 1, 100), 101);
    for (int i = 0; i < 300; ++i) {
        positions.advance("10.1.0." + std::to_string(i), static_cast<std::uint8_t>(i), 100);
        if (i % 50 == 0) {
            EXPECT_EQ(positions.advance("10.0.0.1", 1, 0), 101) << i;
        }
    }
    EXPECT_EQ(positions.size(), InventoryContinuation::MAX_HOSTS);
    EXPECT_EQ(positions.advance("10.0.0.1", 1, 100), 201);
    // This host came first and was not touched again.
    EXPECT_EQ(positions.advance("10.1.0.0", 0, 100), 101) << "pushed out, so it starts from the first volume again";
}

TEST(InventoryContinuation, PositionStopsShortOfOverflow)
{
    InventoryContinuation positions;
    // A new host stands at 1, so this step lands exactly on LONG_MAX. The next would pass it and
    // is held there, and a negative count moves nothing back.
    EXPECT_EQ(positions.advance("10.0.0.1", 1, LONG_MAX - 1), LONG_MAX);
    EXPECT_EQ(positions.advance("10.0.0.1", 1, 100), LONG_MAX);
    EXPECT_EQ(positions.advance("10.0.0.1", 1, -5), LONG_MAX);
    EXPECT_EQ(positions.restart("10.0.0.1", 1), 1);
}

} // namespace
