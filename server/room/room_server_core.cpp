// The room server's protocol logic: hello, lobby, rooms, spawns, removals, calls, scenes and sync.
#include "room/room_server_core.h"

#include <spdlog/spdlog.h>

#include "platform/net/wire/wire_codec.h"
#include "platform/net/wire/wire_reader.h"
#include "platform/net/wire/wire_text.h"
#include "room/log_text.h"
#include "room/message_parts.h"

namespace zirh::server {
namespace {

using wire::ErrorCode;
using wire::MessageType;

// How often the hello deadlines and send queues are looked at.
constexpr uint64_t kTickMs = 10;

// A hello read with no bound on its nick: a nick that is merely too long gets BadNick, not a
// protocol error.
using LongNickHello = wire::Layout<wire::field::Fixed<&wire::Hello::protocol>,
                                   wire::field::Text<&wire::Hello::gameVersion, wire::kMaxNameBytes>,
                                   wire::field::Text<&wire::Hello::nick, 0xFFFF>>;

bool IsHelloWithLongNick(std::span<const uint8_t> bytes) {
  MessageType type;
  if (!wire::PeekType(bytes, type) || type != MessageType::Hello || bytes.size() < wire::kHeaderBytes) return false;
  wire::WireReader r(bytes.subspan(wire::kHeaderBytes));
  wire::Hello hello;
  return LongNickHello::Read(r, hello) && r.Remaining() == 0 && hello.nick.size() > wire::kMaxNickBytes;
}

}  // namespace

RoomServerCore::RoomServerCore(const RoomServerConfig& cfg, ServerTransport& transport)
    : cfg_(cfg), transport_(transport) {}

RoomServerStats RoomServerCore::Stats() const {
  RoomServerStats s = stats_;
  s.connected = playersAccepted_;  // refused peers still closing are not players
  s.rooms = rooms_.size();
  return s;
}

void RoomServerCore::Handle(TransportEvent& ev) {
  switch (ev.kind) {
    case TransportEvent::Kind::Connected: OnConnected(ev.peer, ev.address); break;
    case TransportEvent::Kind::Disconnected: OnDisconnected(ev.peer, ev.closed); break;
    case TransportEvent::Kind::Received: OnReceived(ev.peer, ev.channel, ev.data); break;
  }
}

void RoomServerCore::OnConnected(PeerId id, const std::string& address) {
  const uint64_t now = transport_.NowMs();
  Peer& peer = peers_[id];
  peer = Peer{};
  peer.address = address;
  peer.connectedMs = now;
  // Buckets hold two seconds' worth, so a burst passes and only a sustained rate is cut.
  peer.calls = TokenBucket(cfg_.callRate, 2.0 * cfg_.callRate, now);
  peer.callBytes = TokenBucket(1024.0 * cfg_.callKibRate, 2048.0 * cfg_.callKibRate, now);
  peer.syncs = TokenBucket(cfg_.syncRate, 2.0 * cfg_.syncRate, now);
  const int fromAddress = ++peersFrom_[address];
  if (cfg_.maxPeersPerAddress > 0 && fromAddress > cfg_.maxPeersPerAddress) {
    Refuse(id, peer, wire::DisconnectCause::TooManyConnections,
           "Too many connections from your address (" + std::to_string(cfg_.maxPeersPerAddress) +
               "); close the others and try again");
    return;
  }
  if (playersAccepted_ >= static_cast<std::size_t>(cfg_.maxPlayers)) {
    Refuse(id, peer, wire::DisconnectCause::ServerFull,
           "Server is full (" + std::to_string(cfg_.maxPlayers) + " players); try again in a few minutes");
    return;
  }
  ++playersAccepted_;
}

void RoomServerCore::OnDisconnected(PeerId id, LinkClosed why) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  Peer& peer = it->second;
  if (peer.phase != Peer::Phase::Closing) --playersAccepted_;
  if (why == LinkClosed::TimedOut && cfg_.logEvents)
    spdlog::info("room: peer {} ('{}') timed out", id, LogText(peer.nick));
  Leave(peer);
  if (auto from = peersFrom_.find(peer.address); from != peersFrom_.end() && --from->second <= 0) peersFrom_.erase(from);
  peers_.erase(it);
}

void RoomServerCore::Tick() {
  const uint64_t now = transport_.NowMs();
  if (now < nextTickMs_) return;
  nextTickMs_ = now + kTickMs;
  const std::size_t bound = static_cast<std::size_t>(cfg_.maxSendQueueKib) * 1024;
  for (auto& [id, peer] : peers_) {
    if (peer.phase == Peer::Phase::AwaitHello) {
      if (now - peer.connectedMs < static_cast<uint64_t>(cfg_.helloTimeoutMs)) continue;
      --playersAccepted_;
      Refuse(id, peer, wire::DisconnectCause::HelloTimeout,
             "No hello within " + std::to_string(cfg_.helloTimeoutMs) + " ms; connect again");
      continue;
    }
    if (peer.phase != Peer::Phase::Ready) continue;
    const std::size_t queued = transport_.QueuedBytes(id);
    if (queued <= bound) peer.catchUpBytes = 0;  // the join has gone out; the bound alone holds again
    if (queued > bound + peer.catchUpBytes) DropTooSlow(id, peer, queued);
  }
}

// The player leaves its room at once; what was queued for it is thrown away with the connection.
void RoomServerCore::DropTooSlow(PeerId id, Peer& peer, std::size_t queued) {
  ++stats_.tooSlow;
  spdlog::warn("room: dropped peer {} ('{}') from {}: {} KiB waiting, over the bound of {} KiB", id,
               LogText(peer.nick), peer.address, queued / 1024, cfg_.maxSendQueueKib);
  --playersAccepted_;
  Leave(peer);
  peer.inLobby = false;
  peer.phase = Peer::Phase::Closing;
  transport_.Drop(id, static_cast<uint32_t>(wire::DisconnectCause::TooSlow));
}

void RoomServerCore::Refuse(PeerId id, Peer& peer, wire::DisconnectCause cause, std::string message) {
  if (cfg_.logEvents)
    spdlog::info("room: refused peer {} from {}: {}", id, peer.address, wire::DisconnectCauseName(cause));
  Send(id, wire::Refuse{cause, std::move(message)});
  transport_.Disconnect(id, static_cast<uint32_t>(cause));
  peer.phase = Peer::Phase::Closing;
}

void RoomServerCore::OnReceived(PeerId id, Channel channel, std::span<const uint8_t> bytes) {
  auto it = peers_.find(id);
  if (it == peers_.end() || it->second.phase == Peer::Phase::Closing) return;
  Peer& peer = it->second;
  if (wire::Decode(bytes, in_, wire::kMaxClientMessageBytes) != wire::DecodeStatus::Ok) {
    ++stats_.malformed;
    if (peer.phase == Peer::Phase::AwaitHello) RefuseBadHello(id, peer, bytes);
    return;
  }
  // Only transform sync rides the unreliable channel: anything else there could arrive out of order.
  const bool isSync = std::holds_alternative<wire::TransformSync>(in_);
  if (channel == Channel::Unreliable && !isSync) {
    ++stats_.rejected;
    return;
  }
  if (peer.phase == Peer::Phase::AwaitHello) {
    if (const auto* hello = std::get_if<wire::Hello>(&in_)) {
      OnHello(id, peer, *hello);
    } else {
      --playersAccepted_;
      Refuse(id, peer, wire::DisconnectCause::ProtocolError, "The first message must be a hello; update the game");
    }
    return;
  }
  OnRequest(id, peer, in_, bytes);
}

void RoomServerCore::RefuseBadHello(PeerId id, Peer& peer, std::span<const uint8_t> bytes) {
  --playersAccepted_;
  if (IsHelloWithLongNick(bytes)) {
    Refuse(id, peer, wire::DisconnectCause::BadNick,
           "Nick name must be 1 to " + std::to_string(wire::kMaxNickBytes) + " bytes of UTF-8");
    return;
  }
  Refuse(id, peer, wire::DisconnectCause::ProtocolError, "The first message must be a well-formed hello; update the game");
}

void RoomServerCore::OnHello(PeerId id, Peer& peer, const wire::Hello& m) {
  using wire::DisconnectCause;
  if (m.protocol != wire::kProtocolVersion) {
    --playersAccepted_;
    Refuse(id, peer, DisconnectCause::BadVersion,
           "This server speaks room protocol " + std::to_string(wire::kProtocolVersion) + ", the game " +
               std::to_string(m.protocol) + "; update the game");
    return;
  }
  if (!cfg_.gameVersion.empty() && m.gameVersion != cfg_.gameVersion) {
    --playersAccepted_;
    Refuse(id, peer, DisconnectCause::BadVersion,
           "This server runs game version '" + cfg_.gameVersion + "', the game is '" + m.gameVersion + "'; update the game");
    return;
  }
  if (m.nick.empty() || !wire::IsUtf8(m.nick)) {
    --playersAccepted_;
    Refuse(id, peer, DisconnectCause::BadNick,
           "Nick name must be 1 to " + std::to_string(wire::kMaxNickBytes) + " bytes of UTF-8");
    return;
  }
  peer.phase = Peer::Phase::Ready;
  peer.nick = m.nick;
  Send(id, wire::Welcome{peer.nick});
}

void RoomServerCore::OnRequest(PeerId id, Peer& peer, const wire::Message& m, std::span<const uint8_t> bytes) {
  const MessageType request = wire::TypeOf(m);
  const bool roomOnly = request == MessageType::LeaveRoom || request == MessageType::RoomOpen ||
                        request == MessageType::Spawn || request == MessageType::Remove ||
                        request == MessageType::Rpc || request == MessageType::LoadScene ||
                        request == MessageType::TransformSync;
  if (roomOnly && peer.room == nullptr) {
    ++stats_.rejected;
    if (request != MessageType::TransformSync && request != MessageType::Rpc)
      SendError(id, request, ErrorCode::NotInRoom, "Not in a room; join one first");
    return;
  }
  switch (request) {
    case MessageType::JoinLobby: {
      peer.inLobby = true;
      wire::RoomList list{true, {}};
      list.rooms.reserve(rooms_.size());
      for (const auto& [name, room] : rooms_) list.rooms.push_back(room->Info());
      SendRoomList(id, std::move(list));
      return;
    }
    case MessageType::CreateRoom: OnCreateRoom(id, peer, std::get<wire::CreateRoom>(m)); return;
    case MessageType::JoinRoom: OnJoinRoom(id, peer, std::get<wire::JoinRoom>(m)); return;
    case MessageType::LeaveRoom:
      Leave(peer);
      Send(id, wire::Left{});
      return;
    case MessageType::RoomOpen: {
      if (peer.actor != peer.room->Host()) {
        SendError(id, request, ErrorCode::NotHost, "Only the room host opens or closes the room");
        return;
      }
      peer.room->SetOpen(std::get<wire::RoomOpen>(m).open);
      wire::Encode(wire::Message{wire::RoomOpen{peer.room->Open()}}, relay_);
      SendToRoom(*peer.room, relay_, 0);
      RoomChanged(*peer.room);
      if (cfg_.logEvents)
        spdlog::info("room '{}': {}", LogText(peer.room->Name()), peer.room->Open() ? "opened" : "closed");
      return;
    }
    case MessageType::Spawn: OnSpawn(id, peer, std::get<wire::Spawn>(m), bytes); return;
    case MessageType::Remove: OnRemove(id, peer, std::get<wire::Remove>(m)); return;
    case MessageType::Rpc: OnRpc(id, peer, std::get<wire::Rpc>(m), bytes); return;
    case MessageType::LoadScene: {
      const auto& load = std::get<wire::LoadScene>(m);
      if (peer.actor != peer.room->Host()) {
        SendError(id, request, ErrorCode::NotHost, "Only the room host loads a scene for the room");
        return;
      }
      if (load.name.empty()) {
        ++stats_.rejected;
        return;
      }
      peer.room->LoadScene(load.name);
      SendToRoom(*peer.room, bytes, id);
      if (cfg_.logEvents)
        spdlog::info("room '{}': scene '{}' loaded by the host", LogText(peer.room->Name()), LogText(load.name));
      return;
    }
    case MessageType::TransformSync: OnSync(id, peer, std::get<wire::TransformSync>(m), bytes); return;
    default:
      // A server-to-client message, or a second hello.
      ++stats_.rejected;
      return;
  }
}

void RoomServerCore::OnCreateRoom(PeerId id, Peer& peer, const wire::CreateRoom& m) {
  if (peer.room != nullptr) {
    SendError(id, MessageType::CreateRoom, ErrorCode::AlreadyInRoom, "Already in room '" + peer.room->Name() + "'; leave it first");
    return;
  }
  if (m.name.empty() || !wire::IsUtf8(m.name)) {
    SendError(id, MessageType::CreateRoom, ErrorCode::BadRoomName,
              "Room name must be 1 to " + std::to_string(wire::kMaxRoomNameBytes) + " bytes of UTF-8");
    return;
  }
  if (rooms_.contains(m.name)) {
    SendError(id, MessageType::CreateRoom, ErrorCode::NameInUse, "A room named '" + m.name + "' already exists; choose another name");
    return;
  }
  const int limit = cfg_.maxRoomPlayers;
  const uint16_t maxPlayers = static_cast<uint16_t>(m.maxPlayers == 0 || m.maxPlayers > limit ? limit : m.maxPlayers);
  auto& room = rooms_[m.name];
  const SpawnLimits limits{static_cast<std::size_t>(cfg_.maxSpawns), static_cast<std::size_t>(cfg_.maxSpawnKib) * 1024};
  room = std::make_unique<Room>(m.name, maxPlayers, m.open, limits);
  if (cfg_.logEvents)
    spdlog::info("room '{}': created by '{}' (max {} players)", LogText(m.name), LogText(peer.nick), maxPlayers);
  Enter(id, peer, *room, true);
}

void RoomServerCore::OnJoinRoom(PeerId id, Peer& peer, const wire::JoinRoom& m) {
  if (peer.room != nullptr) {
    SendError(id, MessageType::JoinRoom, ErrorCode::AlreadyInRoom, "Already in room '" + peer.room->Name() + "'; leave it first");
    return;
  }
  auto it = rooms_.find(m.name);
  if (it == rooms_.end()) {
    SendError(id, MessageType::JoinRoom, ErrorCode::RoomNotFound, "No room named '" + m.name + "'");
    return;
  }
  Room& room = *it->second;
  if (!room.Open()) {
    SendError(id, MessageType::JoinRoom, ErrorCode::RoomClosed, "Room '" + m.name + "' is closed");
    return;
  }
  if (room.Full()) {
    SendError(id, MessageType::JoinRoom, ErrorCode::RoomFull, "Room '" + m.name + "' is full");
    return;
  }
  Enter(id, peer, room, false);
}

// Joined (after its parts, if large), then the kept spawns, to the joiner; the others learn of the new player.
void RoomServerCore::Enter(PeerId id, Peer& peer, Room& room, bool created) {
  peer.actor = room.AddMember(id, peer.nick);
  peer.room = &room;
  peer.inLobby = false;

  wire::Joined joined;
  joined.room = room.Name();
  joined.actor = peer.actor;
  joined.host = room.Host();
  joined.open = room.Open();
  joined.maxPlayers = room.MaxPlayers();
  for (const RoomMember& m : room.Members()) joined.players.push_back({m.actor, m.nick});
  joined.scene = room.Scene();
  joined.removedSceneViews.assign(room.RemovedSceneViews().begin(), room.RemovedSceneViews().end());
  const auto spawns = room.KeptSpawns();
  joined.spawnCount = static_cast<uint32_t>(spawns.size());
  joined.created = created;
  JoinMessages join = JoinParts(std::move(joined));
  std::size_t sent = 0;
  for (wire::JoinedPart& part : join.parts) sent += Send(id, std::move(part));
  sent += Send(id, std::move(join.joined));
  for (const wire::Spawn* spawn : spawns) {
    wire::Encode(*spawn, out_);
    sent += SendBytes(id, Channel::Reliable, out_);
  }
  // A room's kept objects may be more than the send-queue bound: the joiner is not behind for them.
  peer.catchUpBytes = sent;

  wire::Encode(wire::Message{wire::PlayerEntered{{peer.actor, peer.nick}}}, relay_);
  SendToRoom(room, relay_, id);
  RoomChanged(room);
  if (cfg_.logEvents)
    spdlog::info("room '{}': '{}' joined as actor {}", LogText(room.Name()), LogText(peer.nick), peer.actor);
}

// The leaver's spawns go first, then the leave, then (if it was the host) the new host.
void RoomServerCore::Leave(Peer& peer) {
  if (peer.room == nullptr) return;
  Room& room = *peer.room;
  const int32_t actor = peer.actor;
  peer.room = nullptr;
  peer.actor = 0;

  const bool hostChanged = room.RemoveMember(actor);
  if (cfg_.logEvents) spdlog::info("room '{}': '{}' (actor {}) left", LogText(room.Name()), LogText(peer.nick), actor);
  if (room.Empty()) {
    if (cfg_.logEvents) spdlog::info("room '{}': empty, removed", LogText(room.Name()));
    RoomChanged(room, true);
    const std::string name = room.Name();
    rooms_.erase(name);
    return;
  }
  for (int32_t viewId : room.TakeSpawnsOf(actor)) {
    wire::Encode(wire::Message{wire::Remove{viewId}}, relay_);
    SendToRoom(room, relay_, 0);
  }
  wire::Encode(wire::Message{wire::PlayerLeft{actor}}, relay_);
  SendToRoom(room, relay_, 0);
  if (hostChanged) {
    wire::Encode(wire::Message{wire::HostChanged{room.Host()}}, relay_);
    SendToRoom(room, relay_, 0);
    if (cfg_.logEvents) spdlog::info("room '{}': host is now actor {}", LogText(room.Name()), room.Host());
  }
  RoomChanged(room);
}

void RoomServerCore::OnSpawn(PeerId id, Peer& peer, const wire::Spawn& m, std::span<const uint8_t> bytes) {
  Room& room = *peer.room;
  if (m.templateName.empty()) {
    ++stats_.rejected;
    return;
  }
  if (!room.IsSpawnIdOf(m.viewId, peer.actor)) {
    SendError(id, MessageType::Spawn, ErrorCode::BadViewId,
              "View id " + std::to_string(m.viewId) + " is outside actor " + std::to_string(peer.actor) + "'s range");
    return;
  }
  if (room.OwnerOf(m.viewId) != 0) {
    SendError(id, MessageType::Spawn, ErrorCode::BadViewId, "View id " + std::to_string(m.viewId) + " is in use");
    return;
  }
  if (!WithinCallRate(id, peer, MessageType::Spawn, bytes.size())) return;
  wire::Spawn kept = m;
  kept.owner = peer.actor;
  switch (room.KeepSpawn(std::move(kept), bytes.size())) {
    case Room::Keeping::Kept: break;
    case Room::Keeping::IdInUse:
      SendError(id, MessageType::Spawn, ErrorCode::BadViewId, "View id " + std::to_string(m.viewId) + " is in use");
      return;
    case Room::Keeping::OverLimit:
      ++stats_.rejected;
      SendError(id, MessageType::Spawn, ErrorCode::TooManySpawns,
                "You keep " + std::to_string(cfg_.maxSpawns) + " objects or " + std::to_string(cfg_.maxSpawnKib) +
                    " KiB in this room already; remove some first");
      return;
  }
  // Relayed as sent, but with the owner the server vouches for.
  relay_.assign(bytes.begin(), bytes.end());
  wire::Rewrite<&wire::Spawn::owner>(relay_, m, peer.actor);
  SendToRoom(room, relay_, id);
}

void RoomServerCore::OnRemove(PeerId id, Peer& peer, const wire::Remove& m) {
  Room& room = *peer.room;
  switch (room.Remove(m.viewId, peer.actor)) {
    case Room::Removal::Removed:
      wire::Encode(wire::Message{m}, relay_);
      SendToRoom(room, relay_, id);
      return;
    case Room::Removal::NotAllowed:
      ++stats_.rejected;
      SendError(id, MessageType::Remove, ErrorCode::NotAllowed,
                "Only the owner or the room host removes view " + std::to_string(m.viewId));
      return;
    case Room::Removal::Unknown:
      // Two machines removing the same object is normal; the second removal has nothing to do.
      ++stats_.rejected;
      return;
  }
}

void RoomServerCore::OnRpc(PeerId id, Peer& peer, const wire::Rpc& m, std::span<const uint8_t> bytes) {
  Room& room = *peer.room;
  if (room.OwnerOf(m.viewId) == 0 || m.name.empty()) {
    ++stats_.rejected;
    return;
  }
  if (!WithinCallRate(id, peer, MessageType::Rpc, bytes.size())) return;
  relay_.assign(bytes.begin(), bytes.end());
  wire::Rewrite<&wire::Rpc::sender>(relay_, m, peer.actor);
  if (m.target == wire::RpcTarget::Host) {
    // The host runs its own calls to the host locally.
    if (room.Host() == peer.actor) return;
    for (const RoomMember& member : room.Members())
      if (member.actor == room.Host()) SendBytes(member.peer, Channel::Reliable, relay_);
    ++stats_.relayed;
    return;
  }
  // A call to all has already run on the sender's copy.
  SendToRoom(room, relay_, id);
}

void RoomServerCore::OnSync(PeerId id, Peer& peer, const wire::TransformSync& m, std::span<const uint8_t> bytes) {
  if (peer.room->OwnerOf(m.viewId) != peer.actor) {
    ++stats_.rejected;
    return;
  }
  // Updates are lossy by nature, and the next one supersedes this: dropped without a notice.
  if (!peer.syncs.Has(1, transport_.NowMs())) {
    ++stats_.throttled;
    return;
  }
  peer.syncs.Take(1);
  SendToRoom(*peer.room, bytes, id, Channel::Unreliable);
}

bool RoomServerCore::WithinCallRate(PeerId id, Peer& peer, MessageType request, std::size_t bytes) {
  const uint64_t now = transport_.NowMs();
  if (peer.calls.Has(1, now) && peer.callBytes.Has(static_cast<double>(bytes), now)) {
    peer.calls.Take(1);
    peer.callBytes.Take(static_cast<double>(bytes));
    return true;
  }
  ++stats_.throttled;
  if (now < peer.nextNoticeMs) return false;
  peer.nextNoticeMs = now + 1000;
  if (cfg_.logEvents)
    spdlog::warn("room: peer {} ('{}') from {} is over the call rate; its calls and spawns are dropped", id,
                 LogText(peer.nick), peer.address);
  SendError(id, request, ErrorCode::RateLimited,
            "Over " + std::to_string(cfg_.callRate) + " calls and spawns or " + std::to_string(cfg_.callKibRate) +
                " KiB a second; they are dropped until you send less");
  return false;
}

void RoomServerCore::SendToRoom(const Room& room, std::span<const uint8_t> bytes, PeerId except, Channel channel) {
  for (const RoomMember& member : room.Members()) {
    if (member.peer == except) continue;
    SendBytes(member.peer, channel, bytes);
    ++stats_.relayed;
  }
}

std::size_t RoomServerCore::SendBytes(PeerId id, Channel channel, std::span<const uint8_t> bytes) {
  if (bytes.size() > transport_.MaxPacketBytes()) {
    ++stats_.oversized;
    MessageType type = MessageType::Error;
    wire::PeekType(bytes, type);
    spdlog::error("room: a {} message of {} bytes for peer {} is over the packet cap of {} bytes and was not sent",
                  wire::MessageTypeName(type), bytes.size(), id, transport_.MaxPacketBytes());
    return 0;
  }
  return transport_.Send(id, channel, bytes) ? bytes.size() : 0;
}

std::size_t RoomServerCore::Send(PeerId id, const wire::Message& m, Channel channel) {
  wire::Encode(m, out_);
  return SendBytes(id, channel, out_);
}

void RoomServerCore::SendRoomList(PeerId id, wire::RoomList list) {
  for (wire::RoomList& part : RoomListParts(std::move(list))) Send(id, std::move(part));
}

void RoomServerCore::SendError(PeerId id, MessageType request, ErrorCode code, std::string message) {
  Send(id, wire::Error{request, code, std::move(message)});
}

void RoomServerCore::RoomChanged(const Room& room, bool removed) {
  wire::RoomInfo info = room.Info();
  info.removed = removed;
  lobbyChanges_[room.Name()] = std::move(info);
}

void RoomServerCore::FlushLobby() {
  if (lobbyChanges_.empty()) return;
  wire::RoomList list{false, {}};
  list.rooms.reserve(lobbyChanges_.size());
  for (auto& [name, info] : lobbyChanges_) list.rooms.push_back(std::move(info));
  lobbyChanges_.clear();
  for (wire::RoomList& part : RoomListParts(std::move(list))) {
    wire::Encode(wire::Message{std::move(part)}, relay_);
    for (const auto& [id, peer] : peers_)
      if (peer.inLobby && peer.phase == Peer::Phase::Ready) SendBytes(id, Channel::Reliable, relay_);
  }
}

void RoomServerCore::ShutDown() {
  for (auto& [id, peer] : peers_) {
    if (peer.phase == Peer::Phase::Closing) continue;
    transport_.Disconnect(id, static_cast<uint32_t>(wire::DisconnectCause::ServerShutdown));
    peer.phase = Peer::Phase::Closing;
  }
}

}  // namespace zirh::server
