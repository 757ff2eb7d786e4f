// Soak over real ENet: honest calls between two players keep their latency while a third player
// in the same room floods 15 KB calls as fast as it can.
#include <gtest/gtest.h>

#include <cstdio>

#include "server/room/room_flood.h"

namespace zirh::testing_room {
namespace {

TEST(RoomFloodSoakTest, HonestCallsKeepTheirLatencyBesideAFloodingPlayer) {
  const RoomFlood::Result r = RoomFlood::Run(std::chrono::seconds(3));
  ASSERT_TRUE(r.error.empty()) << r.error;
  std::printf("honest calls: %zu, p50 %.2f ms, p99 %.2f ms; flood calls offered %d, arrived %zu, dropped for the rate %llu\n",
              r.latencyMs.size(), r.P50(), r.P99(), r.floodOffered, r.floodArrived,
              static_cast<unsigned long long>(r.stats.throttled));
  ASSERT_GT(r.honestSent, 500u);
  EXPECT_EQ(r.latencyMs.size(), r.honestSent) << "honest calls were lost";
  EXPECT_LT(r.P99(), 20.0);
  // What reached the others of the flood is what the rate lets through.
  EXPECT_LE(static_cast<double>(r.floodArrived), r.floodAllowed);
  EXPECT_GT(r.stats.throttled, 0u);
}

}  // namespace
}  // namespace zirh::testing_room
