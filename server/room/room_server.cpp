// The room server's options, start-up and event loop.
#include "room/room_server.h"

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "platform/net/transport/enet_server_transport.h"
#include "platform/net/transport/transport.h"
#include "platform/net/wire/messages.h"
#include "room/room_server_core.h"

namespace zirh::server {
namespace {

// Events handled per Poll before the lobby is flushed and the loop looks at `stop` again.
constexpr int kEventsPerPoll = 4096;
// ENet peers beyond the player limit, so that one player too many still hears "server full".
constexpr std::size_t kRefusalSlack = 64;

}  // namespace

// Binds the settings to command line and environment, validates them and drives the protocol core
// from an event loop. Start has to succeed before Poll or Run does anything: it picks the
// transport, listens, and only then creates the core. Each Poll feeds waiting transport events to
// the core, lets it send what it gathered, and publishes a copy of its counters under a mutex.
// That copy is what other threads read, so they never touch the core.
void AddRoomOptions(CLI::App& app, RoomServerConfig& cfg) {
  app.add_option("--room-host", cfg.host, "address the room server binds")->envname("ZIRH_ROOM_HOST")->capture_default_str();
  app.add_option("--room-port", cfg.port, "UDP port of the room server")->envname("ZIRH_ROOM_PORT")->capture_default_str();
  app.add_option("--max-players", cfg.maxPlayers, "players one server holds; more are refused as 'server full'")
      ->envname("ZIRH_MAX_PLAYERS")->check(CLI::Range(1, 4000))->capture_default_str();
  app.add_option("--game-version", cfg.gameVersion, "game version clients must send (empty: any)")->envname("ZIRH_GAME_VERSION");
  app.add_option("--peer-timeout-ms", cfg.peerTimeoutMs, "silence after which a peer is dropped")
      ->envname("ZIRH_PEER_TIMEOUT_MS")->check(CLI::Range(100, 600000))->capture_default_str();
  app.add_option("--max-room-players", cfg.maxRoomPlayers, "largest room size a client may ask for")
      ->envname("ZIRH_MAX_ROOM_PLAYERS")->check(CLI::Range(1, 1000))->capture_default_str();
  app.add_option("--hello-timeout-ms", cfg.helloTimeoutMs, "a connection that has not said hello by then is closed")
      ->envname("ZIRH_HELLO_TIMEOUT_MS")->check(CLI::Range(100, 600000))->capture_default_str();
  app.add_option("--max-peers-per-address", cfg.maxPeersPerAddress,
                 "room connections from one IP address, said hello or not (0: no limit)")
      ->envname("ZIRH_MAX_PEERS_PER_ADDRESS")->check(CLI::Range(0, 4000))->capture_default_str();
  app.add_option("--max-spawns", cfg.maxSpawns, "objects one player may keep in a room for later joiners")
      ->envname("ZIRH_MAX_SPAWNS")->check(CLI::Range(1, 999999))->capture_default_str();
  app.add_option("--max-spawn-kib", cfg.maxSpawnKib, "KiB of those objects one player may keep")
      ->envname("ZIRH_MAX_SPAWN_KIB")->check(CLI::Range(16, 1 << 20))->capture_default_str();
  app.add_option("--call-rate", cfg.callRate, "remote calls and spawns one player may send a second (bursts of twice that)")
      ->envname("ZIRH_CALL_RATE")->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--call-kib-rate", cfg.callKibRate, "KiB of calls and spawns one player may send a second (bursts of twice that)")
      ->envname("ZIRH_CALL_KIB_RATE")->check(CLI::Range(16, 1 << 20))->capture_default_str();
  app.add_option("--sync-rate", cfg.syncRate, "transform updates one player may send a second (bursts of twice that)")
      ->envname("ZIRH_SYNC_RATE")->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--max-send-queue-kib", cfg.maxSendQueueKib,
                 "KiB waiting for one player before it is dropped as too slow (a join's own bytes come on top)")
      ->envname("ZIRH_MAX_SEND_QUEUE_KIB")->check(CLI::Range(64, 1 << 20))->capture_default_str();
}

RoomServer::RoomServer(RoomServerConfig cfg) : cfg_(std::move(cfg)) {}
RoomServer::RoomServer(RoomServerConfig cfg, ServerTransport& transport) : cfg_(std::move(cfg)), transport_(&transport) {}
// Defined here rather than in the header, where RoomServerCore is only declared and the unique_ptr
// could not delete it. The core is declared after the owned transport, so it is destroyed first,
// while the transport it was built on still exists.
RoomServer::~RoomServer() = default;

bool RoomServer::Start(std::string& error) {
  // The option ranges apply only when CLI parses them; a config filled in directly, as a test may
  // do, is first checked here.
  if (cfg_.maxPlayers < 1 || cfg_.maxRoomPlayers < 1 || cfg_.peerTimeoutMs < 1 || cfg_.helloTimeoutMs < 1 ||
      cfg_.maxPeersPerAddress < 0 || cfg_.maxSpawns < 1 || cfg_.callRate < 1 || cfg_.syncRate < 1) {
    error = "room server: max players, max room players, timeouts, max spawns and rates must be positive";
    return false;
  }
  // A call or spawn of the largest size must fit the bucket and the kept bytes, or it never passes.
  const int largestKib = static_cast<int>((wire::kMaxClientMessageBytes + 1023) / 1024);
  // The size was rounded up to whole KiB, so 1025 bytes count as 2. The rate is doubled because a
  // sender may burst twice its rate: with a largest message of 10 KiB, a rate of 5 passes and 4
  // does not.
  if (2 * cfg_.callKibRate < largestKib || cfg_.maxSpawnKib < largestKib || cfg_.maxSendQueueKib < 2 * largestKib) {
    error = "room server: --call-kib-rate and --max-spawn-kib must be at least " + std::to_string(largestKib) +
            " and --max-send-queue-kib at least " + std::to_string(2 * largestKib) + " (the largest message a client may send)";
    return false;
  }
  if (transport_ == nullptr) {
    // ENet drops what is far over the limit unbuffered; what is just over it reaches us and is counted.
    ownedTransport_ = std::make_unique<EnetServerTransport>(static_cast<std::size_t>(cfg_.maxPlayers) + kRefusalSlack,
                                                            wire::kMaxPacketBytes);
    transport_ = ownedTransport_.get();
  }
  transport_->SetPeerTimeout(cfg_.peerTimeoutMs);
  // On failure core_ stays null, so a later Poll or Run returns at once instead of serving without
  // a socket.
  if (!transport_->Listen(cfg_.host, cfg_.port, error)) {
    error = "room server: " + error;
    return false;
  }
  core_ = std::make_unique<RoomServerCore>(cfg_, *transport_);
  if (cfg_.logEvents)
    spdlog::info("room server listening on udp {}:{} (max {} players)", cfg_.host, cfg_.port, cfg_.maxPlayers);
  return true;
}

void RoomServer::Poll(int timeoutMs) {
  if (!core_) return;
  TransportEvent ev;
  // Only the first call may wait; the rest use 0 and take what is already there. The cap keeps a
  // steady stream of events from holding back the flush and the stop check.
  for (int i = 0; i < kEventsPerPoll && transport_->Poll(ev, i == 0 ? timeoutMs : 0); ++i) core_->Handle(ev);
  core_->Tick();
  // After the events, so several changes to a room in one round reach the lobby as one entry.
  core_->FlushLobby();
  transport_->Flush();
  // The lock covers only the copy, so a reader of Stats never waits for event handling.
  std::lock_guard lock(statsMutex_);
  stats_ = core_->Stats();
}

void RoomServer::Run(std::atomic<bool>& stop) {
  if (!core_) return;
  while (!stop.load(std::memory_order_relaxed)) Poll(5);
  // ShutDown only asks for the disconnects; the rounds below, at most about 100 ms of waiting, are
  // what lets the transport carry them out.
  core_->ShutDown();
  // Give the shutdown notices a moment to leave.
  for (int i = 0; i < 20; ++i) Poll(5);
}

RoomServerStats RoomServer::Stats() const {
  std::lock_guard lock(statsMutex_);
  return stats_;
}
const RoomServerConfig& RoomServer::Config() const { return cfg_; }

}  // namespace zirh::server
