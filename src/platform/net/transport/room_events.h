// The events a room link delivers, in the order the room sent them: connection, lobby, rooms,
// players, objects, remote calls, scene loads and transform updates.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/net/wire/messages.h"

namespace zirh {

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
// The link's Rooms() holds the merged list.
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

}  // namespace zirh
