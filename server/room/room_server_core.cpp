// The room server's protocol logic: hello, lobby, rooms, spawns, removals, calls, scenes and sync.
#include "room/room_server_core.h"

#include <spdlog/spdlog.h>

#include "platform/net/wire/wire_codec.h"

namespace zirh::server {
namespace {

using wire::ErrorCode;
using wire::MessageType;

}  // namespace

// Turns transport events into changes of peers and rooms and into the messages that announce them.
// A peer starts in AwaitHello, becomes Ready after an accepted hello, and ends in Closing once
// refused or shut down, from where its messages are ignored. Requests from Ready peers go through
// one switch to handlers that check, change the Room, then relay. in_, out_ and relay_ are buffers
// shared by all handlers, so calls must not overlap. Lobby news is gathered in lobbyChanges_ until
// FlushLobby.
RoomServerCore::RoomServerCore(const RoomServerConfig& cfg, ServerTransport& transport)
    : cfg_(cfg), transport_(transport) {}

RoomServerStats RoomServerCore::Stats() const {
  RoomServerStats s = stats_;
  // Counts peers from connection on, so one that has not yet said hello is included.
  s.connected = playersAccepted_;  // refused peers still closing are not players
  s.rooms = rooms_.size();
  return s;
}

void RoomServerCore::Handle(TransportEvent& ev) {
  switch (ev.kind) {
    case TransportEvent::Kind::Connected: OnConnected(ev.peer); break;
    case TransportEvent::Kind::Disconnected: OnDisconnected(ev.peer, ev.closed); break;
    case TransportEvent::Kind::Received: OnReceived(ev.peer, ev.channel, ev.data); break;
  }
}

void RoomServerCore::OnConnected(PeerId id) {
  Peer& peer = peers_[id];
  // Resets whatever an earlier connection under the same id may have left behind.
  peer = Peer{};
  // With a limit of 2, the third connection sees 2 >= 2 and is refused. It was never added to the
  // count, so nothing is taken off here, unlike in the later refusals.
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
  // A Closing peer was either never counted or already taken off when it was refused; subtracting
  // again would let in too many players and could wrap the unsigned comparison above.
  if (peer.phase != Peer::Phase::Closing) --playersAccepted_;
  if (why == LinkClosed::TimedOut && cfg_.logEvents)
    spdlog::info("room: peer {} ('{}') timed out", id, peer.nick);
  // Has to come before the erase: the room still lists this member, and Leave reads the actor
  // number and nick from the peer.
  Leave(peer);
  peers_.erase(it);
}

// Callers that already counted the peer lower playersAccepted_ first, because the Closing phase
// set here stops OnDisconnected from doing it. The entry stays in peers_ until the transport
// reports the disconnect. The message is sent before the disconnect is asked for, so the client
// can show a reason.
void RoomServerCore::Refuse(PeerId id, Peer& peer, wire::DisconnectCause cause, std::string message) {
  if (cfg_.logEvents) spdlog::info("room: refused peer {}: {}", id, wire::DisconnectCauseName(cause));
  Send(id, wire::Refuse{cause, std::move(message)});
  transport_.Disconnect(id, static_cast<uint32_t>(cause));
  peer.phase = Peer::Phase::Closing;
}

void RoomServerCore::OnReceived(PeerId id, Channel channel, std::span<const uint8_t> bytes) {
  auto it = peers_.find(id);
  if (it == peers_.end() || it->second.phase == Peer::Phase::Closing) return;
  Peer& peer = it->second;
  // A message that does not decode costs the sender nothing but the message; the connection stays
  // open.
  if (wire::Decode(bytes, in_, wire::kMaxClientMessageBytes) != wire::DecodeStatus::Ok) {
    ++stats_.malformed;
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
  // `in_` is passed by reference, so nothing on the way may decode into it again before the
  // handler is done. The raw bytes go along so that relays need not encode the message anew.
  OnRequest(id, peer, in_, bytes);
}

void RoomServerCore::OnHello(PeerId id, Peer& peer, const wire::Hello& m) {
  using wire::DisconnectCause;
  // The protocol is compared before anything else in the hello, so a mismatch is reported as such
  // and not as a wrong game version or nick.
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
  if (m.nick.empty()) {
    --playersAccepted_;
    Refuse(id, peer, DisconnectCause::BadNick,
           "Nick name must be 1 to " + std::to_string(wire::kMaxNickBytes) + " bytes");
    return;
  }
  // From here on requests are accepted, and a second hello ends in the default branch of
  // OnRequest.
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
  // Handlers of these requests dereference peer.room without a check of their own, so a new
  // request that needs a room has to be added to the list above.
  if (roomOnly && peer.room == nullptr) {
    ++stats_.rejected;
    // Calls and syncs are only counted; the sender gets no error back for them.
    if (request != MessageType::TransformSync && request != MessageType::Rpc)
      SendError(id, request, ErrorCode::NotInRoom, "Not in a room; join one first");
    return;
  }
  switch (request) {
    case MessageType::JoinLobby: {
      // Stays set until the peer enters a room. Leaving the room does not set it again, so the
      // client has to ask for the lobby anew.
      peer.inLobby = true;
      // The flag marks a full list. Changes still waiting for the next flush reach this peer as
      // well, which only repeats the state it is given here.
      wire::RoomList list{true, {}};
      list.rooms.reserve(rooms_.size());
      for (const auto& [name, room] : rooms_) list.rooms.push_back(room->Info());
      Send(id, list);
      return;
    }
    case MessageType::CreateRoom: OnCreateRoom(id, peer, std::get<wire::CreateRoom>(m)); return;
    case MessageType::JoinRoom: OnJoinRoom(id, peer, std::get<wire::JoinRoom>(m)); return;
    case MessageType::LeaveRoom:
      Leave(peer);
      Send(id, wire::Left{});
      return;
    case MessageType::RoomOpen: {
      // Checked against the host at this moment, so a request sent before a hand-over is judged by
      // who is host when it arrives.
      if (peer.actor != peer.room->Host()) {
        SendError(id, request, ErrorCode::NotHost, "Only the room host opens or closes the room");
        return;
      }
      peer.room->SetOpen(std::get<wire::RoomOpen>(m).open);
      wire::Encode(wire::Message{wire::RoomOpen{peer.room->Open()}}, relay_);
      // The 0 stands for no exception, so the host also gets the result; this relies on no peer
      // having id 0.
      SendToRoom(*peer.room, relay_, 0);
      RoomChanged(*peer.room);
      if (cfg_.logEvents)
        spdlog::info("room '{}': {}", peer.room->Name(), peer.room->Open() ? "opened" : "closed");
      return;
    }
    case MessageType::Spawn: OnSpawn(id, peer, std::get<wire::Spawn>(m), bytes); return;
    case MessageType::Remove: OnRemove(id, peer, std::get<wire::Remove>(m)); return;
    case MessageType::Rpc: OnRpc(peer, std::get<wire::Rpc>(m), bytes); return;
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
      // Drops the room's kept spawns and removals before the others are told, so a later joiner
      // gets the new scene's name without objects of the old one.
      peer.room->LoadScene(load.name);
      // The host is left out, as it has loaded the scene itself.
      SendToRoom(*peer.room, bytes, id);
      if (cfg_.logEvents) spdlog::info("room '{}': scene '{}' loaded by the host", peer.room->Name(), load.name);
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
  if (m.name.empty()) {
    SendError(id, MessageType::CreateRoom, ErrorCode::BadRoomName,
              "Room name must be 1 to " + std::to_string(wire::kMaxRoomNameBytes) + " bytes");
    return;
  }
  // Without this check the assignment below would destroy an existing room while its members still
  // point to it.
  if (rooms_.contains(m.name)) {
    SendError(id, MessageType::CreateRoom, ErrorCode::NameInUse, "A room named '" + m.name + "' already exists; choose another name");
    return;
  }
  const int limit = cfg_.maxRoomPlayers;
  // With a limit of 16, a request for 0 or 40 gives 16 and a request for 4 gives 4.
  const uint16_t maxPlayers = static_cast<uint16_t>(m.maxPlayers == 0 || m.maxPlayers > limit ? limit : m.maxPlayers);
  auto& room = rooms_[m.name];
  // Peers keep raw pointers to their room; holding it through a unique_ptr keeps its address fixed
  // when rooms_ changes.
  room = std::make_unique<Room>(m.name, maxPlayers, m.open);
  if (cfg_.logEvents) spdlog::info("room '{}': created by '{}' (max {} players)", m.name, peer.nick, maxPlayers);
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
  // Tested before Full, so a room that is both closed and full is reported as closed.
  if (!room.Open()) {
    SendError(id, MessageType::JoinRoom, ErrorCode::RoomClosed, "Room '" + m.name + "' is closed");
    return;
  }
  // AddMember relies on this check, since a full room may have no actor number left to give.
  if (room.Full()) {
    SendError(id, MessageType::JoinRoom, ErrorCode::RoomFull, "Room '" + m.name + "' is full");
    return;
  }
  Enter(id, peer, room, false);
}

// Joined, then the kept spawns, to the joiner; the others learn of the new player.
void RoomServerCore::Enter(PeerId id, Peer& peer, Room& room, bool created) {
  // Comes before the Joined is filled, so its player list includes the joiner and, in a new room,
  // its host is already set.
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
  // Tells the joiner how many Spawn messages follow. The pointers refer into the room's own map,
  // so the room's spawns must not change before the loop below has sent them.
  joined.spawnCount = static_cast<uint32_t>(spawns.size());
  joined.created = created;
  Send(id, joined);
  for (const wire::Spawn* spawn : spawns) {
    wire::Encode(*spawn, out_);
    transport_.Send(id, Channel::Reliable, out_);
  }

  wire::Encode(wire::Message{wire::PlayerEntered{{peer.actor, peer.nick}}}, relay_);
  // The joiner is skipped because its Joined already lists it.
  SendToRoom(room, relay_, id);
  RoomChanged(room);
  if (cfg_.logEvents) spdlog::info("room '{}': '{}' joined as actor {}", room.Name(), peer.nick, peer.actor);
}

// The leaver's spawns go first, then the leave, then (if it was the host) the new host.
void RoomServerCore::Leave(Peer& peer) {
  if (peer.room == nullptr) return;
  Room& room = *peer.room;
  const int32_t actor = peer.actor;
  // Cleared before anything is sent, so the peer no longer counts as a member and a second Leave
  // does nothing.
  peer.room = nullptr;
  peer.actor = 0;

  // Removing the member first keeps the messages below from going to the leaver, which is why they
  // pass 0 as the exception. The result is false when the room is now empty, and that case returns
  // before it is used.
  const bool hostChanged = room.RemoveMember(actor);
  if (cfg_.logEvents) spdlog::info("room '{}': '{}' (actor {}) left", room.Name(), peer.nick, actor);
  if (room.Empty()) {
    if (cfg_.logEvents) spdlog::info("room '{}': empty, removed", room.Name());
    // Has to precede the erase, since it reads the room's name and info.
    RoomChanged(room, true);
    // A copy, because Name refers to a string inside the room that the erase destroys.
    const std::string name = room.Name();
    rooms_.erase(name);
    return;
  }
  // Also frees the view ids, so a later member given the same actor number does not find them in
  // use.
  for (int32_t viewId : room.TakeSpawnsOf(actor)) {
    wire::Encode(wire::Message{wire::Remove{viewId}}, relay_);
    SendToRoom(room, relay_, 0);
  }
  wire::Encode(wire::Message{wire::PlayerLeft{actor}}, relay_);
  SendToRoom(room, relay_, 0);
  if (hostChanged) {
    wire::Encode(wire::Message{wire::HostChanged{room.Host()}}, relay_);
    SendToRoom(room, relay_, 0);
    if (cfg_.logEvents) spdlog::info("room '{}': host is now actor {}", room.Name(), room.Host());
  }
  RoomChanged(room);
}

void RoomServerCore::OnSpawn(PeerId id, Peer& peer, const wire::Spawn& m, std::span<const uint8_t> bytes) {
  Room& room = *peer.room;
  if (m.templateName.empty()) {
    ++stats_.rejected;
    return;
  }
  // Each actor has its own block of view ids, so two clients can pick ids at the same time without
  // a clash.
  if (!room.IsSpawnIdOf(m.viewId, peer.actor)) {
    SendError(id, MessageType::Spawn, ErrorCode::BadViewId,
              "View id " + std::to_string(m.viewId) + " is outside actor " + std::to_string(peer.actor) + "'s range");
    return;
  }
  wire::Spawn kept = m;
  // Whatever owner the client wrote is replaced, because later removal and sync checks go by this
  // field.
  kept.owner = peer.actor;
  if (!room.KeepSpawn(std::move(kept))) {
    SendError(id, MessageType::Spawn, ErrorCode::BadViewId, "View id " + std::to_string(m.viewId) + " is in use");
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
      // The others are told only after the room has accepted the removal; the sender is left out,
      // having asked for it.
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

void RoomServerCore::OnRpc(Peer& peer, const wire::Rpc& m, std::span<const uint8_t> bytes) {
  Room& room = *peer.room;
  // Any member may call on an object, not just its owner, but the object must be known to the
  // room. An id whose object was removed has owner 0 and stops here.
  if (room.OwnerOf(m.viewId) == 0 || m.name.empty()) {
    ++stats_.rejected;
    return;
  }
  relay_.assign(bytes.begin(), bytes.end());
  wire::Rewrite<&wire::Rpc::sender>(relay_, m, peer.actor);
  // The host is looked up on arrival, so after a hand-over the call goes to the new one.
  if (m.target == wire::RpcTarget::Host) {
    // The host runs its own calls to the host locally.
    if (room.Host() == peer.actor) return;
    for (const RoomMember& member : room.Members())
      if (member.actor == room.Host()) transport_.Send(member.peer, Channel::Reliable, relay_);
    ++stats_.relayed;
    return;
  }
  // A call to all has already run on the sender's copy.
  for (const RoomMember& member : room.Members())
    if (member.actor != peer.actor) transport_.Send(member.peer, Channel::Reliable, relay_);
  // The sender is itself a member, hence one less: in a room of 4, the call counts as 3 messages.
  stats_.relayed += room.Members().size() - 1;
}

void RoomServerCore::OnSync(PeerId id, Peer& peer, const wire::TransformSync& m, std::span<const uint8_t> bytes) {
  // Scene objects follow the host, so after a hand-over the new host's updates pass and the old
  // one's are rejected. An unknown view has owner 0, which matches no actor.
  if (peer.room->OwnerOf(m.viewId) != peer.actor) {
    ++stats_.rejected;
    return;
  }
  // Goes out unreliably even if it came in on the reliable channel.
  SendToRoom(*peer.room, bytes, id, Channel::Unreliable);
}

void RoomServerCore::SendToRoom(const Room& room, std::span<const uint8_t> bytes, PeerId except, Channel channel) {
  for (const RoomMember& member : room.Members()) {
    if (member.peer == except) continue;
    transport_.Send(member.peer, channel, bytes);
    ++stats_.relayed;
  }
}

void RoomServerCore::Send(PeerId id, const wire::Message& m, Channel channel) {
  // Overwrites out_, so a caller must not expect bytes encoded there earlier to survive; messages
  // for a whole room are built in relay_ instead.
  wire::Encode(m, out_);
  transport_.Send(id, channel, out_);
}

void RoomServerCore::SendError(PeerId id, MessageType request, ErrorCode code, std::string message) {
  Send(id, wire::Error{request, code, std::move(message)});
}

void RoomServerCore::RoomChanged(const Room& room, bool removed) {
  wire::RoomInfo info = room.Info();
  info.removed = removed;
  // Keyed by name, so only the latest state is kept. A room removed and created again between two
  // flushes appears just as the new room, with `removed` false.
  lobbyChanges_[room.Name()] = std::move(info);
}

void RoomServerCore::FlushLobby() {
  if (lobbyChanges_.empty()) return;
  wire::RoomList list{false, {}};
  list.rooms.reserve(lobbyChanges_.size());
  for (auto& [name, info] : lobbyChanges_) list.rooms.push_back(std::move(info));
  // The infos were moved out above, so the map has to be emptied before the next change is
  // recorded.
  lobbyChanges_.clear();
  // Encoded once, and the same bytes go to each lobby peer.
  wire::Encode(wire::Message{std::move(list)}, out_);
  for (const auto& [id, peer] : peers_)
    if (peer.inLobby && peer.phase == Peer::Phase::Ready) transport_.Send(id, Channel::Reliable, out_);
}

void RoomServerCore::ShutDown() {
  for (auto& [id, peer] : peers_) {
    // A refused peer already has a disconnect under way with its own cause, which a second one
    // should not replace.
    if (peer.phase == Peer::Phase::Closing) continue;
    transport_.Disconnect(id, static_cast<uint32_t>(wire::DisconnectCause::ServerShutdown));
    // Stops further requests and lobby updates for this peer; OnDisconnected still removes it from
    // its room and from peers_ when the link closes.
    peer.phase = Peer::Phase::Closing;
  }
}

}  // namespace zirh::server
