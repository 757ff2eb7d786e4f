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
#include "room/token_bucket.h"

namespace zirh::server {

class RoomServerCore {
 public:
  RoomServerCore(const RoomServerConfig& cfg, ServerTransport& transport);

  void Handle(TransportEvent& ev);
  // Closes connections past the hello deadline and drops players who fell too far behind.
  void Tick();
  // Sends the lobby the rooms that changed since the last call, as one list (in parts if large).
  void FlushLobby();
  // Closes every connection with the shutdown cause.
  void ShutDown();
  RoomServerStats Stats() const;

 private:
  struct Peer {
    enum class Phase { AwaitHello, Ready, Closing };
    Phase phase = Phase::AwaitHello;
    std::string address;
    uint64_t connectedMs = 0;
    std::string nick;
    bool inLobby = false;
    Room* room = nullptr;
    int32_t actor = 0;
    // Rates of what the player sends that the room relays.
    TokenBucket calls, callBytes, syncs;
    uint64_t nextNoticeMs = 0;      // told at most once a second that its calls are dropped
    std::size_t catchUpBytes = 0;   // its join's bytes, allowed on top of the send-queue bound
  };

  void OnConnected(PeerId id, const std::string& address);
  void OnDisconnected(PeerId id, LinkClosed why);
  void OnReceived(PeerId id, Channel channel, std::span<const uint8_t> bytes);
  void OnHello(PeerId id, Peer& peer, const wire::Hello& m);
  // A first message that did not decode: a nick over its bound, or no hello at all.
  void RefuseBadHello(PeerId id, Peer& peer, std::span<const uint8_t> bytes);
  void OnRequest(PeerId id, Peer& peer, const wire::Message& m, std::span<const uint8_t> bytes);
  void OnCreateRoom(PeerId id, Peer& peer, const wire::CreateRoom& m);
  void OnJoinRoom(PeerId id, Peer& peer, const wire::JoinRoom& m);
  void OnSpawn(PeerId id, Peer& peer, const wire::Spawn& m, std::span<const uint8_t> bytes);
  void OnRemove(PeerId id, Peer& peer, const wire::Remove& m);
  void OnRpc(PeerId id, Peer& peer, const wire::Rpc& m, std::span<const uint8_t> bytes);
  void OnSync(PeerId id, Peer& peer, const wire::TransformSync& m, std::span<const uint8_t> bytes);

  void Enter(PeerId id, Peer& peer, Room& room, bool created);
  void Leave(Peer& peer);
  // Whether the call or spawn is within its sender's rate; when not, tells the sender (once a second).
  bool WithinCallRate(PeerId id, Peer& peer, wire::MessageType request, std::size_t bytes);
  void Refuse(PeerId id, Peer& peer, wire::DisconnectCause cause, std::string message);
  void DropTooSlow(PeerId id, Peer& peer, std::size_t queued);
  void SendError(PeerId id, wire::MessageType request, wire::ErrorCode code, std::string message);
  // Every send goes through here: what is over the packet cap is logged and counted, not sent.
  // The bytes taken, 0 when not sent.
  std::size_t SendBytes(PeerId id, Channel channel, std::span<const uint8_t> bytes);
  std::size_t Send(PeerId id, const wire::Message& m, Channel channel = Channel::Reliable);
  void SendRoomList(PeerId id, wire::RoomList list);
  // Sends the encoded bytes to every member but `except` (0: everybody).
  void SendToRoom(const Room& room, std::span<const uint8_t> bytes, PeerId except, Channel channel = Channel::Reliable);
  void RoomChanged(const Room& room, bool removed = false);

  const RoomServerConfig& cfg_;
  ServerTransport& transport_;
  std::unordered_map<PeerId, Peer> peers_;
  std::unordered_map<std::string, int> peersFrom_;  // connections by address
  uint64_t nextTickMs_ = 0;
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms_;
  std::unordered_map<std::string, wire::RoomInfo> lobbyChanges_;
  std::size_t playersAccepted_ = 0;  // peers past the "server full" check
  RoomServerStats stats_;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> relay_;
  wire::Message in_;
};

}  // namespace zirh::server
