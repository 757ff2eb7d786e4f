// The room server's protocol logic: one call per transport event, no I/O of its own.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/transport/transport.h"
#include "platform/net/wire/messages.h"
#include "room/room.h"
#include "room/room_server.h"

namespace zirh::server {

class RoomServerCore {
 public:
  RoomServerCore(const RoomServerConfig& cfg, ServerTransport& transport);

  void Handle(TransportEvent& ev);
  // Sends the lobby the rooms that changed since the last call, as one list.
  void FlushLobby();
  // Closes every connection with the shutdown cause.
  void ShutDown();
  RoomServerStats Stats() const;

 private:
  struct Peer {
    enum class Phase { AwaitHello, Ready, Closing };
    Phase phase = Phase::AwaitHello;
    std::string nick;
    bool inLobby = false;
    Room* room = nullptr;
    int32_t actor = 0;
  };

  void OnConnected(PeerId id);
  void OnDisconnected(PeerId id, LinkClosed why);
  void OnReceived(PeerId id, Channel channel, std::span<const uint8_t> bytes);
  void OnHello(PeerId id, Peer& peer, const wire::Hello& m);
  void OnRequest(PeerId id, Peer& peer, const wire::Message& m, std::span<const uint8_t> bytes);
  void OnCreateRoom(PeerId id, Peer& peer, const wire::CreateRoom& m);
  void OnJoinRoom(PeerId id, Peer& peer, const wire::JoinRoom& m);
  void OnSpawn(PeerId id, Peer& peer, const wire::Spawn& m, std::span<const uint8_t> bytes);
  void OnRemove(PeerId id, Peer& peer, const wire::Remove& m);
  void OnRpc(Peer& peer, const wire::Rpc& m, std::span<const uint8_t> bytes);
  void OnSync(PeerId id, Peer& peer, const wire::TransformSync& m, std::span<const uint8_t> bytes);

  void Enter(PeerId id, Peer& peer, Room& room, bool created);
  void Leave(Peer& peer);
  void Refuse(PeerId id, Peer& peer, wire::DisconnectCause cause, std::string message);
  void SendError(PeerId id, wire::MessageType request, wire::ErrorCode code, std::string message);
  void Send(PeerId id, const wire::Message& m, Channel channel = Channel::Reliable);
  // Sends the encoded bytes to every member but `except` (0: everybody).
  void SendToRoom(const Room& room, std::span<const uint8_t> bytes, PeerId except, Channel channel = Channel::Reliable);
  void RoomChanged(const Room& room, bool removed = false);

  const RoomServerConfig& cfg_;
  ServerTransport& transport_;
  std::unordered_map<PeerId, Peer> peers_;
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms_;
  std::unordered_map<std::string, wire::RoomInfo> lobbyChanges_;
  std::size_t playersAccepted_ = 0;  // peers past the "server full" check
  RoomServerStats stats_;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> relay_;
  wire::Message in_;
};

}  // namespace zirh::server
