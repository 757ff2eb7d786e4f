// The room server of zirh-server: lobby, rooms, spawns, remote calls and transform relay.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace CLI {
class App;
}

namespace zirh {
class ServerTransport;
}

namespace zirh::server {

struct RoomServerConfig {
  std::string host = "0.0.0.0";
  uint16_t port = 47770;
  int maxPlayers = 2000;          // connected players; one more is refused with the "server full" cause
  std::string gameVersion;        // empty accepts every version; otherwise hello must match exactly
  int peerTimeoutMs = 10000;      // a peer silent this long is dropped and leaves its room
  int maxRoomPlayers = 16;        // upper bound for a room's own max-players (0 in a request = this)
  bool logEvents = true;          // one log line per room event (tests turn it off)

  // Limits against hostile or broken clients; each is per connection (one player) unless it says otherwise.
  int helloTimeoutMs = 5000;      // a connection that has not said hello by then is closed
  int maxPeersPerAddress = 32;    // connections from one address, said hello or not; 0: no limit
  int maxSpawns = 2048;           // objects one player has kept for later joiners
  int maxSpawnKib = 256;          // their bytes, as sent
  int callRate = 1000;            // remote calls and spawns a second; twice as many may come at once
  int callKibRate = 256;          // their KiB a second, likewise
  int syncRate = 8000;            // transform updates a second, likewise; more are dropped
  int maxSendQueueKib = 8192;     // bytes waiting for one player; a player this far behind is dropped
};

// Adds the room server's options (--room-host, --room-port, ...; environment ZIRH_ROOM_*).
void AddRoomOptions(CLI::App& app, RoomServerConfig& cfg);

// Counters a test or the health check can read; malformed input is counted, never fatal.
struct RoomServerStats {
  uint64_t connected = 0;       // players now connected (refused peers not counted)
  uint64_t malformed = 0;       // messages that failed to decode or were oversized
  uint64_t rejected = 0;        // well-formed messages refused (wrong room, not the owner, ...)
  uint64_t relayed = 0;         // messages sent on to other peers
  uint64_t rooms = 0;           // rooms open now
  uint64_t throttled = 0;       // calls, spawns and syncs dropped for their sender's rate
  uint64_t tooSlow = 0;         // players dropped because they did not take what was sent
  uint64_t oversized = 0;       // messages over the packet cap, logged and not sent
};

class RoomServerCore;

class RoomServer {
 public:
  // Listens on ENet at cfg.host:cfg.port once Start is called.
  explicit RoomServer(RoomServerConfig cfg);
  // Runs over a transport owned by the caller (in-memory tests); Start only checks the settings.
  RoomServer(RoomServerConfig cfg, ServerTransport& transport);
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  bool Start(std::string& error);
  // Serves until stop is set; the ENet host lives on this thread only.
  void Run(std::atomic<bool>& stop);
  // Handles every event waiting now (waits up to timeoutMs for the first); for stepped tests.
  void Poll(int timeoutMs = 0);

  // Safe from any thread: a copy taken at the end of each Poll.
  RoomServerStats Stats() const;
  const RoomServerConfig& Config() const;

 private:
  RoomServerConfig cfg_;
  std::unique_ptr<ServerTransport> ownedTransport_;
  ServerTransport* transport_ = nullptr;
  std::unique_ptr<RoomServerCore> core_;
  mutable std::mutex statsMutex_;
  RoomServerStats stats_;
};

}  // namespace zirh::server
