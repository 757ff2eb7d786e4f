// The room protocol's messages, as plain structs, each with its type and its byte layout (fields in
// wire order with their bounds); wire_codec.h turns them into bytes and back.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/net/wire/wire_layout.h"
#include "platform/net/wire/wire_value.h"

namespace zirh::wire {

// Bumped whenever the byte layout of any message changes; a mismatch is refused at hello.
inline constexpr uint16_t kProtocolVersion = 1;

// Bounds every decoder enforces (bytes of UTF-8, or element counts).
inline constexpr std::size_t kMaxNickBytes = 32;
inline constexpr std::size_t kMaxRoomNameBytes = 64;
inline constexpr std::size_t kMaxNameBytes = 64;          // templates, remote calls, scenes, versions
inline constexpr std::size_t kMaxStringValueBytes = 1024;  // a string argument or spawn datum
inline constexpr std::size_t kMaxValues = 32;              // arguments of a call, spawn data items
inline constexpr std::size_t kMaxTextBytes = 256;          // error texts
inline constexpr std::size_t kMaxListCount = 0xFFFF;
// Largest message a client may send; the server drops anything bigger as malformed.
inline constexpr std::size_t kMaxClientMessageBytes = 16 * 1024;
// Largest message a client accepts (a room list of many rooms, a joined with many players).
inline constexpr std::size_t kMaxServerMessageBytes = 4 * 1024 * 1024;

// View ids: scene objects take 1..kActorViewRange-1 by scene order and belong to the room host;
// an actor's spawns take actor * kActorViewRange + n, n from 1.
inline constexpr int32_t kActorViewRange = 1'000'000;
inline constexpr int32_t kMaxActorNumber = 2146;  // keeps every view id inside int32

enum class MessageType : uint8_t {
  Hello = 1, Welcome, Refuse, JoinLobby, RoomList, CreateRoom, JoinRoom, LeaveRoom, Joined, Left,
  PlayerEntered, PlayerLeft, HostChanged, RoomOpen, Spawn, Remove, Rpc, LoadScene, TransformSync, Error,
};
inline constexpr uint8_t kLastMessageType = static_cast<uint8_t>(MessageType::Error);

// Why the server closed (or refused) a connection; also the ENet disconnect data.
enum class DisconnectCause : uint8_t {
  None = 0,
  ServerFull,       // the server's maximum of connected players is reached
  BadVersion,       // protocol or game version differs from the server's
  BadNick,          // empty or longer than kMaxNickBytes
  ProtocolError,    // the first message was not a hello, or hello came twice
  ServerShutdown,
  // Causes the client finds itself; never sent.
  ClientLeft,       // the application disconnected
  TimedOut,         // the server stopped answering
  ConnectFailed,    // no server answered at that address
};
inline constexpr uint8_t kLastDisconnectCause = static_cast<uint8_t>(DisconnectCause::ConnectFailed);

enum class ErrorCode : uint16_t {
  None = 0,
  NameInUse,        // create: a room by that name exists
  BadRoomName,      // create/join: empty or too long
  RoomNotFound,     // join: no such room
  RoomClosed,       // join: the room's open flag is off
  RoomFull,         // join: the room has its maximum of players
  AlreadyInRoom,    // create/join while in a room
  NotInRoom,        // a room request outside a room
  NotHost,          // open flag or scene load by someone other than the room host
  NotAllowed,       // remove by someone other than the owner or the room host
  BadViewId,        // spawn outside the sender's range, or an id in use; remove of an unknown id
};
inline constexpr uint16_t kLastErrorCode = static_cast<uint16_t>(ErrorCode::BadViewId);

enum class RpcTarget : uint8_t { All = 0, Others, Host };
inline constexpr uint8_t kLastRpcTarget = static_cast<uint8_t>(RpcTarget::Host);

// client -> server, first message.
struct Hello {
  uint16_t protocol = kProtocolVersion;
  std::string gameVersion;
  std::string nick;
  friend bool operator==(const Hello&, const Hello&) = default;
  static constexpr MessageType kType = MessageType::Hello;
  using Layout = wire::Layout<field::Fixed<&Hello::protocol>, field::Text<&Hello::gameVersion, kMaxNameBytes>,
                              field::Text<&Hello::nick, kMaxNickBytes>>;
};

// server -> client: the hello was accepted.
struct Welcome {
  std::string nick;
  friend bool operator==(const Welcome&, const Welcome&) = default;
  static constexpr MessageType kType = MessageType::Welcome;
  using Layout = wire::Layout<field::Text<&Welcome::nick, kMaxNickBytes>>;
};

// server -> client, then the server disconnects with `cause` as the disconnect data.
struct Refuse {
  DisconnectCause cause = DisconnectCause::None;
  std::string message;
  friend bool operator==(const Refuse&, const Refuse&) = default;
  static constexpr MessageType kType = MessageType::Refuse;
  using Layout = wire::Layout<field::Enum<&Refuse::cause, kLastDisconnectCause>,
                              field::Text<&Refuse::message, kMaxTextBytes>>;
};

// client -> server: start receiving room list updates (until joining a room).
struct JoinLobby {
  friend bool operator==(const JoinLobby&, const JoinLobby&) = default;
  static constexpr MessageType kType = MessageType::JoinLobby;
  using Layout = wire::Layout<>;
};

struct RoomInfo {
  std::string name;
  bool open = true;
  uint16_t playerCount = 0;
  uint16_t maxPlayers = 0;
  bool removed = false;  // the room is gone (empty) and leaves the list
  friend bool operator==(const RoomInfo&, const RoomInfo&) = default;
  using Layout = wire::Layout<field::Text<&RoomInfo::name, kMaxRoomNameBytes>, field::Fixed<&RoomInfo::open>,
                              field::Fixed<&RoomInfo::playerCount>, field::Fixed<&RoomInfo::maxPlayers>,
                              field::Fixed<&RoomInfo::removed>>;
};

// server -> lobby members: `full` is the whole list (sent on joining the lobby), else changes.
struct RoomList {
  bool full = false;
  std::vector<RoomInfo> rooms;
  friend bool operator==(const RoomList&, const RoomList&) = default;
  static constexpr MessageType kType = MessageType::RoomList;
  using Layout = wire::Layout<field::Fixed<&RoomList::full>, field::List<&RoomList::rooms, kMaxListCount>>;
};

// client -> server. maxPlayers 0 takes the server's limit for rooms.
struct CreateRoom {
  std::string name;
  uint16_t maxPlayers = 0;
  bool open = true;
  friend bool operator==(const CreateRoom&, const CreateRoom&) = default;
  static constexpr MessageType kType = MessageType::CreateRoom;
  using Layout = wire::Layout<field::Text<&CreateRoom::name, kMaxRoomNameBytes>,
                              field::Fixed<&CreateRoom::maxPlayers>, field::Fixed<&CreateRoom::open>>;
};

struct JoinRoom {
  std::string name;
  friend bool operator==(const JoinRoom&, const JoinRoom&) = default;
  static constexpr MessageType kType = MessageType::JoinRoom;
  using Layout = wire::Layout<field::Text<&JoinRoom::name, kMaxRoomNameBytes>>;
};

struct LeaveRoom {
  friend bool operator==(const LeaveRoom&, const LeaveRoom&) = default;
  static constexpr MessageType kType = MessageType::LeaveRoom;
  using Layout = wire::Layout<>;
};

struct Player {
  int32_t actor = 0;
  std::string nick;
  friend bool operator==(const Player&, const Player&) = default;
  using Layout = wire::Layout<field::Fixed<&Player::actor>, field::Text<&Player::nick, kMaxNickBytes>>;
};

// server -> client: you are in the room. `spawnCount` Spawn messages follow at once (the spawns
// kept for later joiners, in spawn order); `removedSceneViews` are scene objects already removed.
struct Joined {
  std::string room;
  int32_t actor = 0;
  int32_t host = 0;
  bool open = true;
  uint16_t maxPlayers = 0;
  std::vector<Player> players;  // in join order, including you
  std::string scene;            // empty until the host loads one
  std::vector<int32_t> removedSceneViews;
  uint32_t spawnCount = 0;
  bool created = false;  // this join made the room (answer to CreateRoom)
  friend bool operator==(const Joined&, const Joined&) = default;
  static constexpr MessageType kType = MessageType::Joined;
  using Layout = wire::Layout<field::Text<&Joined::room, kMaxRoomNameBytes>, field::Fixed<&Joined::actor>,
                              field::Fixed<&Joined::host>, field::Fixed<&Joined::open>,
                              field::Fixed<&Joined::maxPlayers>, field::List<&Joined::players, kMaxListCount>,
                              field::Text<&Joined::scene, kMaxNameBytes>,
                              field::List<&Joined::removedSceneViews, kMaxListCount>,
                              field::Fixed<&Joined::spawnCount>, field::Fixed<&Joined::created>>;
};

// server -> client: you left the room (answer to LeaveRoom).
struct Left {
  friend bool operator==(const Left&, const Left&) = default;
  static constexpr MessageType kType = MessageType::Left;
  using Layout = wire::Layout<>;
};

struct PlayerEntered {
  Player player;
  friend bool operator==(const PlayerEntered&, const PlayerEntered&) = default;
  static constexpr MessageType kType = MessageType::PlayerEntered;
  using Layout = wire::Layout<field::Record<&PlayerEntered::player>>;
};

struct PlayerLeft {
  int32_t actor = 0;
  friend bool operator==(const PlayerLeft&, const PlayerLeft&) = default;
  static constexpr MessageType kType = MessageType::PlayerLeft;
  using Layout = wire::Layout<field::Fixed<&PlayerLeft::actor>>;
};

struct HostChanged {
  int32_t actor = 0;
  friend bool operator==(const HostChanged&, const HostChanged&) = default;
  static constexpr MessageType kType = MessageType::HostChanged;
  using Layout = wire::Layout<field::Fixed<&HostChanged::actor>>;
};

// client (host) -> server: set the flag; server -> members: the flag changed.
struct RoomOpen {
  bool open = true;
  friend bool operator==(const RoomOpen&, const RoomOpen&) = default;
  static constexpr MessageType kType = MessageType::RoomOpen;
  using Layout = wire::Layout<field::Fixed<&RoomOpen::open>>;
};

// Both ways; the server fills `owner` with the sender's actor.
struct Spawn {
  std::string templateName;
  int32_t viewId = 0;
  int32_t owner = 0;
  WireVec3 position;
  float rotation = 0;  // degrees about the view axis
  std::vector<WireValue> data;
  friend bool operator==(const Spawn&, const Spawn&) = default;
  static constexpr MessageType kType = MessageType::Spawn;
  using Layout = wire::Layout<field::Text<&Spawn::templateName, kMaxNameBytes>, field::Fixed<&Spawn::viewId>,
                              field::Fixed<&Spawn::owner>, field::Fixed<&Spawn::position>,
                              field::Fixed<&Spawn::rotation>,
                              field::Values<&Spawn::data, kMaxValues, kMaxStringValueBytes>>;
};

struct Remove {
  int32_t viewId = 0;
  friend bool operator==(const Remove&, const Remove&) = default;
  static constexpr MessageType kType = MessageType::Remove;
  using Layout = wire::Layout<field::Fixed<&Remove::viewId>>;
};

// Both ways; the server fills `sender`. A call to all never comes back to its sender.
struct Rpc {
  int32_t viewId = 0;
  std::string name;
  RpcTarget target = RpcTarget::All;
  int32_t sender = 0;
  std::vector<WireValue> args;
  friend bool operator==(const Rpc&, const Rpc&) = default;
  static constexpr MessageType kType = MessageType::Rpc;
  using Layout = wire::Layout<field::Fixed<&Rpc::viewId>, field::Text<&Rpc::name, kMaxNameBytes>,
                              field::Enum<&Rpc::target, kLastRpcTarget>, field::Fixed<&Rpc::sender>,
                              field::Values<&Rpc::args, kMaxValues, kMaxStringValueBytes>>;
};

// client (host) -> server: everybody loads `name`; server -> members: load it.
struct LoadScene {
  std::string name;
  friend bool operator==(const LoadScene&, const LoadScene&) = default;
  static constexpr MessageType kType = MessageType::LoadScene;
  using Layout = wire::Layout<field::Text<&LoadScene::name, kMaxNameBytes>>;
};

// Both ways, unreliable channel, from the view's owner only.
struct TransformSync {
  int32_t viewId = 0;
  WireVec3 position;
  float rotation = 0;
  WireVec3 velocity;
  double timestamp = 0;  // the owner's clock, seconds
  friend bool operator==(const TransformSync&, const TransformSync&) = default;
  static constexpr MessageType kType = MessageType::TransformSync;
  using Layout = wire::Layout<field::Fixed<&TransformSync::viewId>, field::Fixed<&TransformSync::position>,
                              field::Fixed<&TransformSync::rotation>, field::Fixed<&TransformSync::velocity>,
                              field::Fixed<&TransformSync::timestamp>>;
};

// server -> client: `request` failed with `code`.
struct Error {
  MessageType request = MessageType::Error;
  ErrorCode code = ErrorCode::None;
  std::string message;
  friend bool operator==(const Error&, const Error&) = default;
  static constexpr MessageType kType = MessageType::Error;
  using Layout = wire::Layout<field::Enum<&Error::request, kLastMessageType, 1>,
                              field::Enum<&Error::code, kLastErrorCode>,
                              field::Text<&Error::message, kMaxTextBytes>>;
};

// Every message, each naming its own type (kType); the order here is not on the wire.
using Message = std::variant<Hello, Welcome, Refuse, JoinLobby, RoomList, CreateRoom, JoinRoom, LeaveRoom, Joined,
                             Left, PlayerEntered, PlayerLeft, HostChanged, RoomOpen, Spawn, Remove, Rpc, LoadScene,
                             TransformSync, Error>;

const char* MessageTypeName(MessageType type);
const char* DisconnectCauseName(DisconnectCause cause);
const char* ErrorCodeName(ErrorCode code);

}  // namespace zirh::wire
