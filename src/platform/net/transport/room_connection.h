// The client's low-level connection to the room server: requests out, a queue of plain events in.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/net/transport/room_link.h"
#include "platform/net/transport/transport.h"
#include "platform/net/wire/messages.h"

namespace zirh {

// --- The connection -------------------------------------------------------------------------------
//
// Use from one thread: Connect, then each frame Poll() and drain NextEvent(). The room state
// below (InRoom, Actor, Host, Players, ...) changes as events are taken with NextEvent, so it
// always matches the last event the caller saw.
//
// What the server never echoes back to the sender, so the caller applies it locally at once:
// its own spawns (Spawn returns the view id immediately), removals, calls to all/others (the
// caller runs a call to all on its own copy itself), scene loads by the host, and a call to the
// host made by the host (the server drops it; run it locally). SetRoomOpen is echoed to
// everybody, the sender included, as RoomOpenChangedEvent.
//
// View ids: our spawns take Actor() * 1'000'000 + n, n = 1, 2, ... in this room; scene objects
// take 1..999'999 from the scene order and belong to the room host. Loading a scene forgets the
// room's kept spawns on the server: the old scene's objects are gone on every machine.
class RoomConnection final : public RoomLink {
 public:
  using TransportFactory = std::function<std::unique_ptr<ClientTransport>()>;

  // ENet transports, a fresh one per Connect.
  RoomConnection();
  // Any transport (the in-memory one in tests), a fresh one per Connect.
  explicit RoomConnection(TransportFactory factory);
  ~RoomConnection() override;
  RoomConnection(const RoomConnection&) = delete;
  RoomConnection& operator=(const RoomConnection&) = delete;

  // Starts connecting; ConnectedEvent or DisconnectedEvent follows. False (with `error`) when
  // already connected, the nick name is empty or over kMaxNickBytes, or the address is bad.
  bool Connect(const std::string& address, uint16_t port, const std::string& gameVersion, const std::string& nick,
               std::string& error);
  // Leaves the room and closes; DisconnectedEvent(ClientLeft) follows.
  void Disconnect() override;

  // Sends what is queued and turns what arrived into events.
  void Poll() override;
  bool NextEvent(RoomEvent& out) override;

  // Requests. Each is dropped unless IsConnected(); the room ones also unless InRoom(). The
  // lobby and room requests say whether they were taken: connected, or in a room to leave.
  // The lobby sends room list updates until we join a room; after leaving it, join the lobby again.
  bool JoinLobby() override;
  // maxPlayers 0 takes the server's limit. Bad names fail at once with a *FailedEvent.
  bool CreateRoom(const std::string& name, uint16_t maxPlayers = 0, bool open = true) override;
  bool JoinRoom(const std::string& name) override;
  bool LeaveRoom() override;
  void SetRoomOpen(bool open) override;  // host only
  void LoadScene(const std::string& scene) override;  // host only; load it locally too
  // Returns the new object's view id at once; 0 when not in a room, the id range is spent, or the
  // spawn is over the bounds (kMaxValues items, kMaxStringValueBytes a string, kMaxClientMessageBytes).
  int32_t Spawn(const std::string& templateName, wire::WireVec3 position, float rotation,
                std::vector<wire::WireValue> data = {}) override;
  void Remove(int32_t viewId) override;
  // False when not sent: not in a room, or over the bounds Spawn names.
  bool Rpc(int32_t viewId, const std::string& name, wire::RpcTarget target,
           std::vector<wire::WireValue> args = {}) override;
  // Unreliable; only for views we own.
  void SendTransform(const wire::TransformSync& sync) override;
  bool Shared() const override { return true; }

  // State as of the last event taken.
  bool IsConnected() const override { return phase_ == Phase::Ready; }
  bool IsConnecting() const override { return phase_ == Phase::Connecting; }
  const std::string& Nick() const { return nick_; }
  bool InLobby() const override { return inLobby_; }
  const std::vector<wire::RoomInfo>& Rooms() const override { return rooms_; }
  bool InRoom() const override { return !room_.empty(); }
  const std::string& RoomName() const override { return room_; }
  int32_t Actor() const override { return actor_; }
  int32_t Host() const override { return host_; }
  bool IsHost() const override { return InRoom() && actor_ == host_; }
  bool RoomOpen() const override { return open_; }
  uint16_t RoomMaxPlayers() const override { return maxPlayers_; }
  const std::vector<wire::Player>& Players() const override { return players_; }
  const std::string& Scene() const { return scene_; }
  // The owner of a view: its range's actor for spawns, the host for scene objects.
  int32_t OwnerOf(int32_t viewId) const;

 private:
  enum class Phase { Idle, Connecting, Ready, Closing };

  void OnTransportEvent(TransportEvent& ev);
  void OnMessage(wire::Message& m);
  void Apply(const RoomEvent& ev);
  void Send(const wire::Message& m);
  void Queue(RoomEvent ev) { events_.push_back(std::move(ev)); }
  void ResetRoom();

  TransportFactory factory_;
  std::unique_ptr<ClientTransport> transport_;
  Phase phase_ = Phase::Idle;
  std::string gameVersion_;
  std::string requestedNick_;
  std::deque<RoomEvent> events_;
  wire::DisconnectCause refusedCause_ = wire::DisconnectCause::None;
  std::string refusedMessage_;
  bool leaving_ = false;
  // A joined whose kept spawns are still arriving.
  std::unique_ptr<RoomJoinedEvent> joining_;
  uint32_t spawnsToCollect_ = 0;
  int32_t nextViewN_ = 1;

  std::string nick_;
  bool inLobby_ = false;
  std::vector<wire::RoomInfo> rooms_;
  std::string room_;
  int32_t actor_ = 0;
  int32_t host_ = 0;
  bool open_ = true;
  uint16_t maxPlayers_ = 0;
  std::vector<wire::Player> players_;
  std::string scene_;

  TransportEvent ev_;
  wire::Message in_;
  std::vector<uint8_t> out_;
};

}  // namespace zirh
