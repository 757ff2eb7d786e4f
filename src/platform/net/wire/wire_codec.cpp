// The room protocol's binary layout: one Write and one Read per message, in field order.
#include "platform/net/wire/wire_codec.h"

#include "platform/net/wire/wire_reader.h"
#include "platform/net/wire/wire_writer.h"

namespace zirh::wire {
namespace {

void WriteValues(WireWriter& w, const std::vector<WireValue>& values) {
  const std::size_t n = values.size() < kMaxValues ? values.size() : kMaxValues;
  w.U16(static_cast<uint16_t>(n));
  for (std::size_t i = 0; i < n; ++i) w.Value(values[i]);
}

bool ReadValues(WireReader& r, std::vector<WireValue>& values) {
  std::size_t n;
  if (!r.Count(n, kMaxValues, 2)) return false;
  values.resize(n);
  for (auto& v : values)
    if (!r.Value(v, kMaxStringValueBytes)) return false;
  return true;
}

void WritePlayer(WireWriter& w, const Player& p) {
  w.I32(p.actor);
  w.String(p.nick);
}

bool ReadPlayer(WireReader& r, Player& p) { return r.I32(p.actor) && r.String(p.nick, kMaxNickBytes); }

void Write(WireWriter& w, const Hello& m) {
  w.U16(m.protocol);
  w.String(m.gameVersion);
  w.String(m.nick);
}
bool Read(WireReader& r, Hello& m) {
  return r.U16(m.protocol) && r.String(m.gameVersion, kMaxNameBytes) && r.String(m.nick, kMaxNickBytes);
}

void Write(WireWriter& w, const Welcome& m) { w.String(m.nick); }
bool Read(WireReader& r, Welcome& m) { return r.String(m.nick, kMaxNickBytes); }

void Write(WireWriter& w, const Refuse& m) {
  w.U8(static_cast<uint8_t>(m.cause));
  w.String(m.message);
}
bool Read(WireReader& r, Refuse& m) {
  uint8_t cause;
  if (!r.U8(cause)) return false;
  if (cause > kLastDisconnectCause) {
    r.Fail(ReadError::BadValue);
    return false;
  }
  m.cause = static_cast<DisconnectCause>(cause);
  return r.String(m.message, kMaxTextBytes);
}

void Write(WireWriter&, const JoinLobby&) {}
bool Read(WireReader&, JoinLobby&) { return true; }
void Write(WireWriter&, const LeaveRoom&) {}
bool Read(WireReader&, LeaveRoom&) { return true; }
void Write(WireWriter&, const Left&) {}
bool Read(WireReader&, Left&) { return true; }

void Write(WireWriter& w, const RoomList& m) {
  w.Bool(m.full);
  const std::size_t n = m.rooms.size() < kMaxListCount ? m.rooms.size() : kMaxListCount;
  w.U16(static_cast<uint16_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const RoomInfo& room = m.rooms[i];
    w.String(room.name);
    w.Bool(room.open);
    w.U16(room.playerCount);
    w.U16(room.maxPlayers);
    w.Bool(room.removed);
  }
}
bool Read(WireReader& r, RoomList& m) {
  std::size_t n;
  if (!r.Bool(m.full) || !r.Count(n, kMaxListCount, 8)) return false;
  m.rooms.resize(n);
  for (auto& room : m.rooms)
    if (!(r.String(room.name, kMaxRoomNameBytes) && r.Bool(room.open) && r.U16(room.playerCount) &&
          r.U16(room.maxPlayers) && r.Bool(room.removed)))
      return false;
  return true;
}

void Write(WireWriter& w, const CreateRoom& m) {
  w.String(m.name);
  w.U16(m.maxPlayers);
  w.Bool(m.open);
}
bool Read(WireReader& r, CreateRoom& m) {
  return r.String(m.name, kMaxRoomNameBytes) && r.U16(m.maxPlayers) && r.Bool(m.open);
}

void Write(WireWriter& w, const JoinRoom& m) { w.String(m.name); }
bool Read(WireReader& r, JoinRoom& m) { return r.String(m.name, kMaxRoomNameBytes); }

void Write(WireWriter& w, const Joined& m) {
  w.String(m.room);
  w.I32(m.actor);
  w.I32(m.host);
  w.Bool(m.open);
  w.U16(m.maxPlayers);
  const std::size_t players = m.players.size() < kMaxListCount ? m.players.size() : kMaxListCount;
  w.U16(static_cast<uint16_t>(players));
  for (std::size_t i = 0; i < players; ++i) WritePlayer(w, m.players[i]);
  w.String(m.scene);
  const std::size_t removed = m.removedSceneViews.size() < kMaxListCount ? m.removedSceneViews.size() : kMaxListCount;
  w.U16(static_cast<uint16_t>(removed));
  for (std::size_t i = 0; i < removed; ++i) w.I32(m.removedSceneViews[i]);
  w.U32(m.spawnCount);
  w.Bool(m.created);
}
bool Read(WireReader& r, Joined& m) {
  std::size_t players, removed;
  if (!(r.String(m.room, kMaxRoomNameBytes) && r.I32(m.actor) && r.I32(m.host) && r.Bool(m.open) &&
        r.U16(m.maxPlayers) && r.Count(players, kMaxListCount, 6)))
    return false;
  m.players.resize(players);
  for (auto& p : m.players)
    if (!ReadPlayer(r, p)) return false;
  if (!(r.String(m.scene, kMaxNameBytes) && r.Count(removed, kMaxListCount, 4))) return false;
  m.removedSceneViews.resize(removed);
  for (auto& v : m.removedSceneViews)
    if (!r.I32(v)) return false;
  return r.U32(m.spawnCount) && r.Bool(m.created);
}

void Write(WireWriter& w, const PlayerEntered& m) { WritePlayer(w, m.player); }
bool Read(WireReader& r, PlayerEntered& m) { return ReadPlayer(r, m.player); }
void Write(WireWriter& w, const PlayerLeft& m) { w.I32(m.actor); }
bool Read(WireReader& r, PlayerLeft& m) { return r.I32(m.actor); }
void Write(WireWriter& w, const HostChanged& m) { w.I32(m.actor); }
bool Read(WireReader& r, HostChanged& m) { return r.I32(m.actor); }
void Write(WireWriter& w, const RoomOpen& m) { w.Bool(m.open); }
bool Read(WireReader& r, RoomOpen& m) { return r.Bool(m.open); }

void Write(WireWriter& w, const Spawn& m) {
  w.String(m.templateName);
  w.I32(m.viewId);
  w.I32(m.owner);
  w.Vec3(m.position);
  w.F32(m.rotation);
  WriteValues(w, m.data);
}
bool Read(WireReader& r, Spawn& m) {
  return r.String(m.templateName, kMaxNameBytes) && r.I32(m.viewId) && r.I32(m.owner) && r.Vec3(m.position) &&
         r.F32(m.rotation) && ReadValues(r, m.data);
}

void Write(WireWriter& w, const Remove& m) { w.I32(m.viewId); }
bool Read(WireReader& r, Remove& m) { return r.I32(m.viewId); }

void Write(WireWriter& w, const Rpc& m) {
  w.I32(m.viewId);
  w.String(m.name);
  w.U8(static_cast<uint8_t>(m.target));
  w.I32(m.sender);
  WriteValues(w, m.args);
}
bool Read(WireReader& r, Rpc& m) {
  uint8_t target;
  if (!(r.I32(m.viewId) && r.String(m.name, kMaxNameBytes) && r.U8(target))) return false;
  if (target > static_cast<uint8_t>(RpcTarget::Host)) {
    r.Fail(ReadError::BadValue);
    return false;
  }
  m.target = static_cast<RpcTarget>(target);
  return r.I32(m.sender) && ReadValues(r, m.args);
}

void Write(WireWriter& w, const LoadScene& m) { w.String(m.name); }
bool Read(WireReader& r, LoadScene& m) { return r.String(m.name, kMaxNameBytes); }

void Write(WireWriter& w, const TransformSync& m) {
  w.I32(m.viewId);
  w.Vec3(m.position);
  w.F32(m.rotation);
  w.Vec3(m.velocity);
  w.F64(m.timestamp);
}
bool Read(WireReader& r, TransformSync& m) {
  return r.I32(m.viewId) && r.Vec3(m.position) && r.F32(m.rotation) && r.Vec3(m.velocity) && r.F64(m.timestamp);
}

void Write(WireWriter& w, const Error& m) {
  w.U8(static_cast<uint8_t>(m.request));
  w.U16(static_cast<uint16_t>(m.code));
  w.String(m.message);
}
bool Read(WireReader& r, Error& m) {
  uint8_t request;
  uint16_t code;
  if (!(r.U8(request) && r.U16(code))) return false;
  if (request < 1 || request > kLastMessageType || code > kLastErrorCode) {
    r.Fail(ReadError::BadValue);
    return false;
  }
  m.request = static_cast<MessageType>(request);
  m.code = static_cast<ErrorCode>(code);
  return r.String(m.message, kMaxTextBytes);
}

template <typename T>
void EncodeBody(MessageType type, const T& message, std::vector<uint8_t>& out) {
  out.clear();
  WireWriter w(out);
  w.U8(static_cast<uint8_t>(type));
  w.U32(0);
  Write(w, message);
  w.PatchU32(1, static_cast<uint32_t>(out.size() - kHeaderBytes));
}

template <std::size_t I = 0>
DecodeStatus DecodeAs(std::size_t index, WireReader& r, Message& out) {
  if constexpr (I < std::variant_size_v<Message>) {
    if (index != I) return DecodeAs<I + 1>(index, r, out);
    auto& m = out.emplace<I>();
    Read(r, m);
    return DecodeStatus::Ok;
  } else {
    return DecodeStatus::UnknownType;
  }
}

}  // namespace

void Encode(const Message& message, std::vector<uint8_t>& out) {
  std::visit([&](const auto& m) { EncodeBody(static_cast<MessageType>(message.index() + 1), m, out); }, message);
}

void Encode(const TransformSync& message, std::vector<uint8_t>& out) {
  EncodeBody(MessageType::TransformSync, message, out);
}
void Encode(const Rpc& message, std::vector<uint8_t>& out) { EncodeBody(MessageType::Rpc, message, out); }
void Encode(const Spawn& message, std::vector<uint8_t>& out) { EncodeBody(MessageType::Spawn, message, out); }

bool PeekType(std::span<const uint8_t> bytes, MessageType& type) {
  if (bytes.empty() || bytes[0] < 1 || bytes[0] > kLastMessageType) return false;
  type = static_cast<MessageType>(bytes[0]);
  return true;
}

DecodeStatus Decode(std::span<const uint8_t> bytes, Message& out, std::size_t maxBytes) {
  if (bytes.size() > maxBytes) return DecodeStatus::TooLarge;
  if (bytes.size() < kHeaderBytes) return DecodeStatus::TooShort;
  WireReader header(bytes.first(kHeaderBytes));
  uint8_t type;
  uint32_t bodyLength;
  header.U8(type);
  header.U32(bodyLength);
  if (type < 1 || type > kLastMessageType) return DecodeStatus::UnknownType;
  if (bodyLength != bytes.size() - kHeaderBytes) return DecodeStatus::LengthMismatch;

  WireReader r(bytes.subspan(kHeaderBytes));
  DecodeAs(static_cast<std::size_t>(type - 1), r, out);
  switch (r.Error()) {
    case ReadError::None: break;
    case ReadError::Truncated: return DecodeStatus::Truncated;
    case ReadError::TooLong: return DecodeStatus::TooLong;
    case ReadError::BadValue: return DecodeStatus::BadValue;
  }
  return r.Remaining() == 0 ? DecodeStatus::Ok : DecodeStatus::TrailingBytes;
}

const char* DecodeStatusName(DecodeStatus status) {
  switch (status) {
    case DecodeStatus::Ok: return "ok";
    case DecodeStatus::TooShort: return "shorter than a header";
    case DecodeStatus::UnknownType: return "unknown message type";
    case DecodeStatus::LengthMismatch: return "body length does not match the packet";
    case DecodeStatus::Truncated: return "field runs past the end";
    case DecodeStatus::TooLong: return "string or list over its bound";
    case DecodeStatus::BadValue: return "invalid value";
    case DecodeStatus::TrailingBytes: return "bytes after the message";
    case DecodeStatus::TooLarge: return "message too large";
  }
  return "?";
}

const char* MessageTypeName(MessageType type) {
  static const char* const names[] = {"?", "Hello", "Welcome", "Refuse", "JoinLobby", "RoomList", "CreateRoom",
                                      "JoinRoom", "LeaveRoom", "Joined", "Left", "PlayerEntered", "PlayerLeft",
                                      "HostChanged", "RoomOpen", "Spawn", "Remove", "Rpc", "LoadScene",
                                      "TransformSync", "Error"};
  const auto i = static_cast<uint8_t>(type);
  return i <= kLastMessageType ? names[i] : "?";
}

const char* DisconnectCauseName(DisconnectCause cause) {
  static const char* const names[] = {"none", "server full", "bad version", "bad nick name", "protocol error",
                                      "server shutdown", "client left", "timed out", "connect failed"};
  const auto i = static_cast<uint8_t>(cause);
  return i <= kLastDisconnectCause ? names[i] : "?";
}

const char* ErrorCodeName(ErrorCode code) {
  static const char* const names[] = {"none", "name in use", "bad room name", "room not found", "room closed",
                                      "room full", "already in room", "not in room", "not host", "not allowed",
                                      "bad view id"};
  const auto i = static_cast<uint16_t>(code);
  return i <= kLastErrorCode ? names[i] : "?";
}

}  // namespace zirh::wire
