// A room under a flood, for soaks: a room server on a free loopback port, an honest pair timing
// calls from one to the other every 5 ms, and a third player in the same room sending 15 KB
// calls as fast as it can.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/transport/room_connection.h"
#include "room/room_server.h"

namespace zirh::testing_room {

class RoomFlood {
 public:
  using Clock = std::chrono::steady_clock;

  struct Result {
    std::string error;                // set when the room could not be set up
    std::size_t honestSent = 0;
    std::vector<double> latencyMs;    // of the honest calls that arrived, sorted
    int floodOffered = 0;
    std::size_t floodArrived = 0;     // flood calls the honest receiver got
    double floodAllowed = 0;          // what the call rate lets through over the run
    server::RoomServerStats stats;
    double P50() const { return latencyMs.empty() ? 1e9 : latencyMs[latencyMs.size() / 2]; }
    double P99() const { return latencyMs.empty() ? 1e9 : latencyMs[latencyMs.size() * 99 / 100]; }
  };

  // Half a second of flood first, then `measured` of honest calls beside it.
  static Result Run(std::chrono::milliseconds measured) {
    RoomFlood flood;
    return flood.Go(measured);
  }

 private:
  struct Player {
    RoomConnection conn;
    std::vector<RoomEvent> events;
    void Poll() {
      conn.Poll();
      RoomEvent ev;
      while (conn.NextEvent(ev)) events.push_back(std::move(ev));
    }
  };

  template <class Done> bool PumpUntil(Done done) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      for (Player* p : all_) p->Poll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

  bool SetUp(std::string& error) {
    cfg_.host = "127.0.0.1";
    cfg_.logEvents = false;
    for (int attempt = 0; attempt < 50 && !server_; ++attempt) {
      cfg_.port = static_cast<uint16_t>(20000 + (getpid() * 37 + attempt * 1013) % 40000);
      server_ = std::make_unique<server::RoomServer>(cfg_);
      if (!server_->Start(error)) server_.reset();
    }
    if (!server_) return false;
    serving_ = std::thread([this] { server_->Run(stop_); });
    const char* nicks[] = {"A", "B", "Sel"};
    for (int i = 0; i < 3; ++i)
      if (!all_[i]->conn.Connect("127.0.0.1", cfg_.port, "1.0", nicks[i], error)) return false;
    error = "the players did not get into one room";
    if (!PumpUntil([&] { return a_.conn.IsConnected() && b_.conn.IsConnected() && flooder_.conn.IsConnected(); }))
      return false;
    a_.conn.CreateRoom("Oda");
    if (!PumpUntil([&] { return a_.conn.InRoom(); })) return false;
    b_.conn.JoinRoom("Oda");
    flooder_.conn.JoinRoom("Oda");
    if (!PumpUntil([&] { return b_.conn.InRoom() && flooder_.conn.InRoom(); })) return false;
    error.clear();
    return true;
  }

  Result Go(std::chrono::milliseconds measured) {
    Result out;
    if (!SetUp(out.error)) return Finish(out);
    const int32_t tank = a_.conn.Spawn("Tank", {}, 0);
    const int32_t junk = flooder_.conn.Spawn("Tank", {}, 0);
    const std::vector<wire::WireValue> flood(15, std::string(1000, 'x'));
    const auto start = Clock::now();
    const auto measureFrom = start + std::chrono::milliseconds(500);
    const auto end = measureFrom + measured;
    std::vector<Clock::time_point> sentAt;
    std::size_t seen = 0;
    auto nextCall = measureFrom;
    while (Clock::now() < end + std::chrono::milliseconds(200)) {
      const auto now = Clock::now();
      for (int i = 0; i < 2 && now < end; ++i, ++out.floodOffered)
        flooder_.conn.Rpc(junk, "RPC_Flood", wire::RpcTarget::Others, flood);
      if (now >= nextCall && now < end) {
        a_.conn.Rpc(tank, "RPC_Honest", wire::RpcTarget::Others, {static_cast<int32_t>(sentAt.size())});
        sentAt.push_back(now);
        nextCall += std::chrono::milliseconds(5);
      }
      for (Player* p : all_) p->Poll();
      for (; seen < b_.events.size(); ++seen) {
        const auto* rpc = std::get_if<RpcEvent>(&b_.events[seen]);
        if (rpc == nullptr) continue;
        if (rpc->rpc.name == "RPC_Flood") {
          ++out.floodArrived;
          continue;
        }
        const auto i = static_cast<std::size_t>(std::get<int32_t>(rpc->rpc.args[0]));
        out.latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt[i]).count());
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    out.honestSent = sentAt.size();
    std::sort(out.latencyMs.begin(), out.latencyMs.end());
    // Two seconds' worth at once, then the rate, while the flood ran.
    const double floodSeconds = std::chrono::duration<double>(end - start).count();
    out.floodAllowed = (2 + floodSeconds) * cfg_.callKibRate * 1024 / 15'000.0;
    return Finish(out);
  }

  Result& Finish(Result& out) {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    if (server_) out.stats = server_->Stats();
    return out;
  }

  server::RoomServerConfig cfg_;
  std::unique_ptr<server::RoomServer> server_;
  std::atomic<bool> stop_{false};
  std::thread serving_;
  Player a_, b_, flooder_;
  Player* all_[3] = {&a_, &b_, &flooder_};
};

}  // namespace zirh::testing_room
