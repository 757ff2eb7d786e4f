// The client's low-level connection to the room server: requests out, a queue of plain events in.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/net/transport/transport.h"
#include "platform/net/wire/messages.h"

namespace zirh {

// --- Events, in the order the server sent them -------------------------------------------------

// The server accepted the hello; requests may follow.
struct ConnectedEvent {
  std::string nick;
};
// The connection is gone. `cause` says why: a refusal (ServerFull, BadVersion, ...), a shutdown,
// our own Disconnect (ClientLeft), silence (TimedOut) or no answer at all (ConnectFailed).
struct DisconnectedEvent {
  wire::DisconnectCause cause = wire::DisconnectCause::None;
  std::string message;
};
// Answer to JoinLobby; a full RoomListEvent follows at once.
struct LobbyJoinedEvent {};
// `full`: the whole list; otherwise changed rooms (`removed` set for rooms that are gone).
// RoomConnection::Rooms() holds the merged list.
struct RoomListEvent {
  bool full = false;
  std::vector<wire::RoomInfo> rooms;
};
// We are in a room. `spawns` are the objects kept for later joiners, in spawn order;
// `removedSceneViews` are scene objects of `scene` already removed. Load `scene` (if not empty),
// drop those scene objects, then make the spawns.
struct RoomJoinedEvent {
  std::string room;
  int32_t actor = 0;
  int32_t host = 0;
  bool open = true;
  uint16_t maxPlayers = 0;
  std::vector<wire::Player> players;  // join order, including us
  std::string scene;
  std::vector<int32_t> removedSceneViews;
  std::vector<wire::Spawn> spawns;
  bool created = false;  // we made the room: the answer to CreateRoom
};
struct RoomLeftEvent {};
struct CreateRoomFailedEvent {
  wire::ErrorCode code = wire::ErrorCode::None;
  std::string message;
};
struct JoinRoomFailedEvent {
  wire::ErrorCode code = wire::ErrorCode::None;
  std::string message;
};
// Any other refused request (a removal by someone who may not, a scene load by a non-host, ...).
struct RequestFailedEvent {
  wire::MessageType request = wire::MessageType::Error;
  wire::ErrorCode code = wire::ErrorCode::None;
  std::string message;
};
struct PlayerEnteredEvent {
  wire::Player player;
};
// The player's spawned objects were removed just before (RemovedEvent each).
struct PlayerLeftEvent {
  wire::Player player;
};
// Follows the old host's PlayerLeftEvent; scene objects now belong to `host`.
struct HostChangedEvent {
  int32_t host = 0;
};
struct RoomOpenChangedEvent {
  bool open = true;
};
// Another member spawned an object (`owner` is its actor).
struct SpawnedEvent {
  wire::Spawn spawn;
};
struct RemovedEvent {
  int32_t viewId = 0;
};
struct RpcEvent {
  wire::Rpc rpc;  // `sender` is the caller's actor
};
// The host loaded a scene; load it too.
struct LoadSceneEvent {
  std::string scene;
};
// Unreliable and sequenced: some are lost, none arrive out of order.
struct TransformEvent {
  wire::TransformSync sync;
};

using RoomEvent = std::variant<ConnectedEvent, DisconnectedEvent, LobbyJoinedEvent, RoomListEvent, RoomJoinedEvent,
                               RoomLeftEvent, CreateRoomFailedEvent, JoinRoomFailedEvent, RequestFailedEvent,
                               PlayerEnteredEvent, PlayerLeftEvent, HostChangedEvent, RoomOpenChangedEvent,
                               SpawnedEvent, RemovedEvent, RpcEvent, LoadSceneEvent, TransformEvent>;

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
class RoomConnection {
 public:
  using TransportFactory = std::function<std::unique_ptr<ClientTransport>()>;

  // ENet transports, a fresh one per Connect.
  RoomConnection();
  // Any transport (the in-memory one in tests), a fresh one per Connect.
  explicit RoomConnection(TransportFactory factory);
  ~RoomConnection();
  RoomConnection(const RoomConnection&) = delete;
  RoomConnection& operator=(const RoomConnection&) = delete;

  // Starts connecting; ConnectedEvent or DisconnectedEvent follows. False (with `error`) when
  // already connected, the nick name is empty or over kMaxNickBytes, or the address is bad.
  bool Connect(const std::string& address, uint16_t port, const std::string& gameVersion, const std::string& nick,
               std::string& error);
  // Leaves the room and closes; DisconnectedEvent(ClientLeft) follows.
  void Disconnect();

  // Sends what is queued and turns what arrived into events.
  void Poll();
  bool NextEvent(RoomEvent& out);

  // Requests. Each is dropped unless IsConnected(); the room ones also unless InRoom().
  // The lobby sends room list updates until we join a room; after leaving it, join the lobby again.
  void JoinLobby();
  // maxPlayers 0 takes the server's limit. Bad names fail at once with a *FailedEvent.
  void CreateRoom(const std::string& name, uint16_t maxPlayers = 0, bool open = true);
  void JoinRoom(const std::string& name);
  void LeaveRoom();
  void SetRoomOpen(bool open);  // host only
  void LoadScene(const std::string& scene);  // host only; load it locally too
  // Returns the new object's view id at once; 0 when not in a room, the id range is spent, or the
  // spawn is over the bounds (kMaxValues items, kMaxStringValueBytes a string, kMaxClientMessageBytes).
  int32_t Spawn(const std::string& templateName, wire::WireVec3 position, float rotation,
                std::vector<wire::WireValue> data = {});
  void Remove(int32_t viewId);
  // False when not sent: not in a room, or over the bounds Spawn names.
  bool Rpc(int32_t viewId, const std::string& name, wire::RpcTarget target, std::vector<wire::WireValue> args = {});
  // Unreliable; only for views we own.
  void SendTransform(const wire::TransformSync& sync);

  // State as of the last event taken.
  bool IsConnected() const { return phase_ == Phase::Ready; }
  bool IsConnecting() const { return phase_ == Phase::Connecting; }
  const std::string& Nick() const { return nick_; }
  bool InLobby() const { return inLobby_; }
  const std::vector<wire::RoomInfo>& Rooms() const { return rooms_; }
  bool InRoom() const { return !room_.empty(); }
  const std::string& RoomName() const { return room_; }
  int32_t Actor() const { return actor_; }
  int32_t Host() const { return host_; }
  bool IsHost() const { return InRoom() && actor_ == host_; }
  bool RoomOpen() const { return open_; }
  uint16_t RoomMaxPlayers() const { return maxPlayers_; }
  const std::vector<wire::Player>& Players() const { return players_; }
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
