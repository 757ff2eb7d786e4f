// Soak over real ENet: honest calls between two players keep their latency while a third player
// in the same room floods 15 KB calls as fast as it can.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/net/transport/room_connection.h"
#include "room/room_server.h"

namespace zirh::testing_room {
namespace {

using Clock = std::chrono::steady_clock;

struct Player {
  RoomConnection conn;
  std::vector<RoomEvent> events;
  void Poll() {
    conn.Poll();
    RoomEvent ev;
    while (conn.NextEvent(ev)) events.push_back(std::move(ev));
  }
};

TEST(RoomFloodSoakTest, HonestCallsKeepTheirLatencyBesideAFloodingPlayer) {
  server::RoomServerConfig cfg;
  cfg.host = "127.0.0.1";
  cfg.logEvents = false;
  std::unique_ptr<server::RoomServer> srv;
  std::string error;
  for (int attempt = 0; attempt < 50; ++attempt) {
    cfg.port = static_cast<uint16_t>(20000 + (getpid() * 37 + attempt * 1013) % 40000);
    srv = std::make_unique<server::RoomServer>(cfg);
    if (srv->Start(error)) break;
    srv.reset();
  }
  ASSERT_TRUE(srv) << "no free UDP port on 127.0.0.1: " << error;
  std::atomic<bool> stop{false};
  std::thread serving([&] { srv->Run(stop); });

  Player a, b, flooder;
  Player* all[] = {&a, &b, &flooder};
  const auto pumpUntil = [&](auto done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      for (Player* p : all) p->Poll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  };
  ASSERT_TRUE(a.conn.Connect("127.0.0.1", cfg.port, "1.0", "A", error)) << error;
  ASSERT_TRUE(b.conn.Connect("127.0.0.1", cfg.port, "1.0", "B", error)) << error;
  ASSERT_TRUE(flooder.conn.Connect("127.0.0.1", cfg.port, "1.0", "Sel", error)) << error;
  ASSERT_TRUE(pumpUntil([&] { return a.conn.IsConnected() && b.conn.IsConnected() && flooder.conn.IsConnected(); },
                        std::chrono::seconds(5)));
  a.conn.CreateRoom("Oda");
  ASSERT_TRUE(pumpUntil([&] { return a.conn.InRoom(); }, std::chrono::seconds(5)));
  b.conn.JoinRoom("Oda");
  flooder.conn.JoinRoom("Oda");
  ASSERT_TRUE(pumpUntil([&] { return b.conn.InRoom() && flooder.conn.InRoom(); }, std::chrono::seconds(5)));
  const int32_t tank = a.conn.Spawn("Tank", {}, 0);
  const int32_t junk = flooder.conn.Spawn("Tank", {}, 0);
  const std::vector<wire::WireValue> flood(15, std::string(1000, 'x'));

  // Half a second of flood first, then three seconds of honest calls every 5 ms beside it.
  const auto start = Clock::now();
  const auto measureFrom = start + std::chrono::milliseconds(500);
  const auto end = measureFrom + std::chrono::seconds(3);
  std::vector<Clock::time_point> sentAt;
  std::vector<double> latencyMs;
  std::size_t seen = 0;
  auto nextCall = measureFrom;
  int flooded = 0;
  while (Clock::now() < end + std::chrono::milliseconds(200)) {
    const auto now = Clock::now();
    // As fast as it goes: a 15 KB call every 100 us or so, some 150 MB a second offered.
    for (int i = 0; i < 2 && now < end; ++i, ++flooded) flooder.conn.Rpc(junk, "RPC_Flood", wire::RpcTarget::Others, flood);
    if (now >= nextCall && now < end) {
      a.conn.Rpc(tank, "RPC_Honest", wire::RpcTarget::Others, {static_cast<int32_t>(sentAt.size())});
      sentAt.push_back(now);
      nextCall += std::chrono::milliseconds(5);
    }
    for (Player* p : all) p->Poll();
    for (; seen < b.events.size(); ++seen) {
      const auto* rpc = std::get_if<RpcEvent>(&b.events[seen]);
      if (rpc == nullptr || rpc->rpc.name != "RPC_Honest") continue;
      const auto i = static_cast<std::size_t>(std::get<int32_t>(rpc->rpc.args[0]));
      latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt[i]).count());
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  stop = true;
  serving.join();

  ASSERT_GT(sentAt.size(), 500u);
  EXPECT_EQ(latencyMs.size(), sentAt.size()) << "honest calls were lost";
  std::sort(latencyMs.begin(), latencyMs.end());
  const double p50 = latencyMs[latencyMs.size() / 2];
  const double p99 = latencyMs[latencyMs.size() * 99 / 100];
  const auto stats = srv->Stats();
  std::printf("honest calls: %zu, p50 %.2f ms, p99 %.2f ms; flood calls offered %d, dropped for the rate %llu\n",
              latencyMs.size(), p50, p99, flooded, static_cast<unsigned long long>(stats.throttled));
  std::fflush(stdout);
  EXPECT_LT(p99, 20.0);
  // What reached the others of the flood is what the rate lets through: two seconds' worth at
  // once, then the rate, over the 3.7 s the flood ran.
  const auto floodAtB = std::count_if(b.events.begin(), b.events.end(), [](const RoomEvent& e) {
    const auto* rpc = std::get_if<RpcEvent>(&e);
    return rpc != nullptr && rpc->rpc.name == "RPC_Flood";
  });
  const double allowed = (2 + 3.7) * cfg.callKibRate * 1024 / 15'000.0;
  EXPECT_LE(static_cast<double>(floodAtB), allowed);
  EXPECT_GT(stats.throttled, 0u);
}

}  // namespace
}  // namespace zirh::testing_room
