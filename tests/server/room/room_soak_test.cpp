// Soak: a room of four over a link that loses, copies and reorders frames keeps the reliable channel exact.
#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "server/room/room_fixture.h"

namespace zirh::testing_room {
namespace {

class RoomSoakTest : public RoomFixture {
 protected:
  RoomSoakTest() : RoomFixture({0.2, 0.1, 0.3, 2, 25, 8}) {}
};

TEST_F(RoomSoakTest, CallsSpawnsAndRemovalsArriveExactlyOnceInOrder) {
  Client& a = Create("A", "Oda");
  Join("B", "Oda");
  Join("C", "Oda");
  Join("D", "Oda");
  ASSERT_TRUE(PumpUntil([&] { return a.conn.Players().size() == 4; }));

  constexpr int32_t kCalls = 300;
  std::vector<int32_t> views;
  for (auto& c : clients_) views.push_back(c->conn.Spawn("Tank", {}, 0));
  for (int32_t i = 0; i < kCalls; ++i) {
    for (std::size_t k = 0; k < clients_.size(); ++k) {
      RoomConnection& conn = clients_[k]->conn;
      conn.Rpc(views[k], "RPC_Seq", wire::RpcTarget::Others, {i, std::string(static_cast<std::size_t>(i % 40), 'x')});
      conn.SendTransform({views[k], {float(i), 0, 0}, 0, {}, double(i)});
      // Every 50th call a short-lived object: its spawn and removal must stay in order with the calls.
      if (i % 50 == 25) conn.Remove(conn.Spawn("Shell", {}, 0));
    }
    Pump(1);
  }
  const auto done = [&] {
    for (auto& c : clients_)
      if (c->Of<RpcEvent>().size() != 3 * kCalls) return false;
    return true;
  };
  ASSERT_TRUE(PumpUntil(done, 20000));

  for (std::size_t k = 0; k < clients_.size(); ++k) {
    Client& c = *clients_[k];
    std::map<int32_t, std::vector<int32_t>> bySender;
    for (const auto& e : c.Of<RpcEvent>()) {
      const int32_t i = std::get<int32_t>(e.rpc.args[0]);
      ASSERT_EQ(std::get<std::string>(e.rpc.args[1]).size(), static_cast<std::size_t>(i % 40));
      bySender[e.rpc.sender].push_back(i);
    }
    std::vector<int32_t> expected(kCalls);
    std::iota(expected.begin(), expected.end(), 0);
    ASSERT_EQ(bySender.size(), 3u);
    for (const auto& [sender, seq] : bySender) EXPECT_EQ(seq, expected) << "from actor " << sender;

    // Each other member's shells: spawned then removed, six of each, nothing twice.
    std::map<int32_t, int> shellEvents;
    for (const auto& ev : c.events) {
      if (const auto* s = std::get_if<SpawnedEvent>(&ev); s && s->spawn.templateName == "Shell") ++shellEvents[s->spawn.viewId];
      if (const auto* r = std::get_if<RemovedEvent>(&ev)) shellEvents[r->viewId] += 10;
    }
    EXPECT_EQ(shellEvents.size(), 3u * 6);
    for (const auto& [id, count] : shellEvents) EXPECT_EQ(count, 11) << id;

    // Sync is sequenced per sender: what arrives is in order.
    std::map<int32_t, double> lastStamp;
    for (const auto& e : c.Of<TransformEvent>()) {
      auto [it, fresh] = lastStamp.try_emplace(e.sync.viewId, e.sync.timestamp);
      if (!fresh) {
        EXPECT_GT(e.sync.timestamp, it->second);
      }
      it->second = e.sync.timestamp;
    }
    EXPECT_EQ(lastStamp.size(), 3u);
  }
}

}  // namespace
}  // namespace zirh::testing_room
