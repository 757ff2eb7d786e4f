// Soak of zirh-server under hostile load, bounded to well under a minute: honest clients keep
// their answers fast while slow clients hold connections open beside them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "server/backend/raw_http.h"
#include "server/backend/test_backend.h"
#include "server/room/room_flood.h"

namespace zirh::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kSoakTime = 12s;
constexpr int kSlowConnections = 200;
constexpr int kHonestReaders = 4;

// Slowloris: connections that each send one header line a second and never finish a request,
// spread over a few loopback addresses; one the server drops is opened again.
class SlowHttpClients {
 public:
  SlowHttpClients(int port, int count) : port_(port), connections_(static_cast<std::size_t>(count)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~SlowHttpClients() {
    stop_ = true;
    thread_.join();
  }
  // The fewest connections that were open together at a tick.
  int FewestOpen() const { return fewestOpen_; }

 private:
  void Run() {
    while (!stop_) {
      int open = 0;
      for (std::size_t i = 0; i < connections_.size(); ++i) {
        auto& connection = connections_[i];
        if (!connection || !connection->Send("X-Slow-" + std::to_string(line_) + ": a\r\n")) {
          connection = std::make_unique<RawConnection>(port_, "127.0.0." + std::to_string(2 + i % 8));
          connection->Send("GET /v1/settings HTTP/1.1\r\nHost: zirh\r\n");
        }
        open += connection->Connected();
      }
      line_ += 1;
      if (line_ > 1) fewestOpen_ = std::min(fewestOpen_.load(), open);
      for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(100ms);
    }
  }

  int port_;
  std::vector<std::unique_ptr<RawConnection>> connections_;
  int line_ = 0;
  std::atomic<int> fewestOpen_{1 << 30};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Latencies of honest HTTP reads, as the game makes them: a player record and the settings.
std::vector<double> HonestReads(int port, const std::string& token, const std::string& uid, Clock::time_point until) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(5);
  httplib::Headers headers{{"Authorization", "Bearer " + token}};
  std::vector<double> millis;
  for (int i = 0; Clock::now() < until; ++i) {
    auto start = Clock::now();
    auto result = i % 2 ? client.Get("/v1/settings") : client.Get(("/v1/db/users/" + uid).c_str(), headers);
    double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    millis.push_back(result && result->status == 200 ? took : 1e6);
    std::this_thread::sleep_for(2ms);
  }
  return millis;
}

class ServerSoakTest : public testing::Test {
 protected:
  TestBackend backend_{Engine::Sqlite};
};

TEST_F(ServerSoakTest, HonestClientsStayFastBesideHostileOnes) {
  ASSERT_TRUE(backend_.Started());
  std::string uid;
  ApiClient player = backend_.SignUp("ali@example.com", &uid);
  ASSERT_EQ(player.Send("PATCH", "/v1/db", nlohmann::json{{"users/" + uid + "/kills", 3}, {"users/" + uid + "/username", "Ali"}}).status, 200);
  Reply session = player.Send("POST", "/v1/sessions", nlohmann::json{{"email", "ali@example.com"}, {"password", "correct-horse"}});
  ASSERT_EQ(session.status, 200);

  SlowHttpClients slow(backend_.Port(), kSlowConnections);
  // The room server's half: one member flooding a room while an honest pair times its calls,
  // beside the slow HTTP clients and the honest reads.
  testing_room::RoomFlood::Result room;
  std::thread flood([&] { room = testing_room::RoomFlood::Run(kSoakTime); });
  std::this_thread::sleep_for(1500ms);  // every slow connection is open before the clock starts

  auto until = Clock::now() + kSoakTime;
  std::vector<std::thread> readers;
  std::vector<std::vector<double>> latencies(kHonestReaders);
  for (int r = 0; r < kHonestReaders; ++r) {
    readers.emplace_back([&, r] { latencies[static_cast<std::size_t>(r)] = HonestReads(backend_.Port(), session.body["token"], uid, until); });
  }
  for (auto& t : readers) t.join();
  flood.join();

  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  ASSERT_GT(all.size(), 1000u);
  std::sort(all.begin(), all.end());
  double p50 = all[all.size() / 2], p99 = all[all.size() * 99 / 100];
  RecordProperty("http_reads", static_cast<int>(all.size()));
  std::printf("soak: %zu honest HTTP reads beside %d slow connections (at least %d open): p50 %.2f ms, p99 %.2f ms\n", all.size(),
              kSlowConnections, slow.FewestOpen(), p50, p99);
  EXPECT_GE(slow.FewestOpen(), kSlowConnections * 9 / 10) << "the slow connections were not held open";
  EXPECT_LT(p99, 50.0);

  ASSERT_TRUE(room.error.empty()) << room.error;
  std::printf("soak: %zu honest room calls beside a flooding member (%zu of %d flood calls relayed): p50 %.2f ms, p99 %.2f ms\n",
              room.latencyMs.size(), room.floodArrived, room.floodOffered, room.P50(), room.P99());
  EXPECT_EQ(room.latencyMs.size(), room.honestSent) << "honest room calls were lost";
  EXPECT_LT(room.P99(), 20.0);
  EXPECT_LE(static_cast<double>(room.floodArrived), room.floodAllowed);
}

}  // namespace
}  // namespace zirh::test
