// The room server's start-up, options and event loop.
#include "room/room_server.h"

#include "platform/net/transport/transport.h"

#include <CLI/CLI.hpp>

namespace zirh::server {

class RoomServerCore {};

void AddRoomOptions(CLI::App& app, RoomServerConfig& cfg) {
  app.add_option("--room-host", cfg.host, "address the room server binds")->envname("ZIRH_ROOM_HOST")->capture_default_str();
  app.add_option("--room-port", cfg.port, "UDP port of the room server")->envname("ZIRH_ROOM_PORT")->capture_default_str();
  app.add_option("--max-players", cfg.maxPlayers, "players one server holds; more are refused as 'server full'")
      ->envname("ZIRH_MAX_PLAYERS")->check(CLI::Range(1, 100000))->capture_default_str();
  app.add_option("--game-version", cfg.gameVersion, "game version clients must send (empty: any)")->envname("ZIRH_GAME_VERSION");
  app.add_option("--peer-timeout-ms", cfg.peerTimeoutMs, "silence after which a peer is dropped")
      ->envname("ZIRH_PEER_TIMEOUT_MS")->check(CLI::Range(100, 600000))->capture_default_str();
  app.add_option("--max-room-players", cfg.maxRoomPlayers, "largest room size a client may ask for")
      ->envname("ZIRH_MAX_ROOM_PLAYERS")->check(CLI::Range(1, 1000))->capture_default_str();
}

RoomServer::RoomServer(RoomServerConfig cfg) : cfg_(std::move(cfg)) {}
RoomServer::RoomServer(RoomServerConfig cfg, ServerTransport& transport) : cfg_(std::move(cfg)), transport_(&transport) {}
RoomServer::~RoomServer() = default;

bool RoomServer::Start(std::string& error) {
  error = "room server not built yet";
  return false;
}

void RoomServer::Run(std::atomic<bool>& stop) {
  (void)stop;
}

void RoomServer::Poll(int timeoutMs) { (void)timeoutMs; }

RoomServerStats RoomServer::Stats() const { return {}; }
const RoomServerConfig& RoomServer::Config() const { return cfg_; }

}  // namespace zirh::server
