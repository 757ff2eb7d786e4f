// Many ENet clients on one ENet host, speaking the room protocol (or none, for the bare relay), at a set rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zirh::bench {

struct LoadConfig {
  uint16_t port = 0;
  int clients = 0;
  bool roomProtocol = true;  // hello, rooms of 4 and a spawn first; otherwise straight to the load
  double warmupSeconds = 1.0;
  double seconds = 2.0;
  int syncHz = 20;
  int rpcHz = 5;
  double setupTimeoutSeconds = 30;
};

struct LoadResult {
  int connected = 0;
  int ready = 0;               // in a room of 4 (or connected, for the bare relay)
  uint64_t sent = 0;           // messages sent during the measured window
  uint64_t delivered = 0;      // copies received that were sent during the window
  double seconds = 0;
  double p50Us = 0, p99Us = 0; // delivery latency, sender's send to receiver's receive
  double setupSeconds = 0;
  std::string error;
  double DeliveredPerSecond() const { return seconds > 0 ? delivered / seconds : 0; }
};

LoadResult RunLoad(const LoadConfig& cfg);

}  // namespace zirh::bench
