// The client's room connection: hello, requests, and turning server messages into events.
#include "platform/net/transport/room_connection.h"

#include <algorithm>

#include "platform/net/transport/enet_client_transport.h"
#include "platform/net/wire/wire_codec.h"
#include "platform/net/wire/wire_text.h"

namespace zirh {

using wire::DisconnectCause;
using wire::ErrorCode;

// Keeps a client's session with a room server. Poll takes transport events, OnMessage turns
// decoded messages into RoomEvents, and these wait in a queue until the caller takes them with
// NextEvent. Apply changes the room state as each event is taken, so the state matches what the
// caller has seen, apart from a few changes made directly by the request methods. After a link
// ends, Connect works again only once the DisconnectedEvent has been taken, because that returns
// the phase to Idle.
RoomConnection::RoomConnection() : RoomConnection([] { return std::make_unique<EnetClientTransport>(); }) {}
RoomConnection::RoomConnection(TransportFactory factory) : factory_(std::move(factory)) {}
RoomConnection::~RoomConnection() {
  // Say goodbye rather than leave the server to time us out.
  if (transport_ && phase_ != Phase::Closing) transport_->Disconnect(static_cast<uint32_t>(DisconnectCause::ClientLeft));
}

// True means only that the attempt has started. The Hello goes out when the transport reports
// Connected, and the phase becomes Ready when the ConnectedEvent made from the server's Welcome is
// taken. The checks come before any member changes, so a false return leaves the phase as it was.
bool RoomConnection::Connect(const std::string& address, uint16_t port, const std::string& gameVersion,
                             const std::string& nick, std::string& error) {
  if (phase_ != Phase::Idle) {
    error = "already connected or connecting; disconnect first";
    return false;
  }
  if (nick.empty() || nick.size() > wire::kMaxNickBytes || !wire::IsUtf8(nick)) {
    error = "nick name must be 1 to " + std::to_string(wire::kMaxNickBytes) + " bytes of UTF-8";
    return false;
  }
  if (gameVersion.size() > wire::kMaxNameBytes) {
    error = "game version is longer than " + std::to_string(wire::kMaxNameBytes) + " bytes";
    return false;
  }
  transport_ = factory_();
  if (!transport_->Connect(address, port, error)) {
    transport_.reset();
    return false;
  }
  phase_ = Phase::Connecting;
  gameVersion_ = gameVersion;
  requestedNick_ = nick;
  // Left over from an earlier session, these would be reported as the reason this one ended.
  refusedCause_ = DisconnectCause::None;
  refusedMessage_.clear();
  leaving_ = false;
  return true;
}

void RoomConnection::Disconnect() {
  // The transport is kept until it reports Disconnected, so the caller must go on polling after
  // this call. Repeated calls do nothing.
  if (!transport_ || phase_ == Phase::Closing || phase_ == Phase::Idle) return;
  leaving_ = true;
  phase_ = Phase::Closing;
  transport_->Disconnect(static_cast<uint32_t>(DisconnectCause::ClientLeft));
  transport_->Flush();
}

// Handles everything the transport has ready. A disconnect resets transport_ inside the loop, so
// the pointer is tested again before each use. The final flush sends replies such as the Hello in
// the same poll.
void RoomConnection::Poll() {
  if (!transport_) return;
  while (transport_ && transport_->Poll(ev_)) OnTransportEvent(ev_);
  if (transport_) transport_->Flush();
}

void RoomConnection::OnTransportEvent(TransportEvent& ev) {
  switch (ev.kind) {
    case TransportEvent::Kind::Connected:
      Send(wire::Hello{wire::kProtocolVersion, gameVersion_, requestedNick_});
      return;
    case TransportEvent::Kind::Received:
      // A message that does not decode is dropped and the connection stays up.
      if (wire::Decode(ev.data, in_) == wire::DecodeStatus::Ok) OnMessage(in_);
      return;
    case TransportEvent::Kind::Disconnected: {
      DisconnectedEvent out;
      // The order matters: a refusal was received before the close and explains it best, then our
      // own leaving, and only then what the transport says.
      if (refusedCause_ != DisconnectCause::None) {
        out.cause = refusedCause_;
        out.message = refusedMessage_;
      } else if (leaving_) {
        out.cause = DisconnectCause::ClientLeft;
      } else if (ev.closed == LinkClosed::Refused) {
        out.cause = DisconnectCause::ConnectFailed;
        out.message = "no room server answered; check the address and that zirh-server runs";
      } else if (ev.closed == LinkClosed::ByRemote && ev.code > 0 && ev.code <= wire::kLastDisconnectCause) {
        // The range test keeps the cast within the known causes; a remote close with code 0 or an
        // unknown one ends up as TimedOut.
        out.cause = static_cast<DisconnectCause>(ev.code);
      } else {
        out.cause = DisconnectCause::TimedOut;
        out.message = "the room server stopped answering";
      }
      if (out.message.empty()) out.message = wire::DisconnectCauseName(out.cause);
      transport_.reset();
      // A join still collecting its spawns is thrown away, so the caller sees the disconnect and
      // not half a room.
      joining_.reset();
      joinedParts_ = {};
      Queue(std::move(out));
      return;
    }
  }
}

void RoomConnection::OnMessage(wire::Message& m) {
  // While a join is collecting, spawns go into it instead of becoming events. With a spawnCount of
  // 3, the third one brings the counter to 0 and queues the whole join. Any other message ends the
  // collection early and is then handled as usual below.
  if (joining_) {
    // The kept spawns follow their joined directly.
    if (auto* spawn = std::get_if<wire::Spawn>(&m)) {
      joining_->spawns.push_back(std::move(*spawn));
      if (--spawnsToCollect_ == 0) {
        Queue(std::move(*joining_));
        joining_.reset();
      }
      return;
    }
    Queue(std::move(*joining_));  // a server that sent fewer than it said: deliver what came
    joining_.reset();
  }
  std::visit(
      [&](auto& msg) {
        using T = std::decay_t<decltype(msg)>;
        if constexpr (std::is_same_v<T, wire::Welcome>) {
          Queue(ConnectedEvent{msg.nick});
        } else if constexpr (std::is_same_v<T, wire::Refuse>) {
          // No event is queued here; the cause is reported when the link closes. None is replaced
          // because the disconnect handling reads None as not refused.
          refusedCause_ = msg.cause == DisconnectCause::None ? DisconnectCause::ProtocolError : msg.cause;
          refusedMessage_ = std::move(msg.message);
        } else if constexpr (std::is_same_v<T, wire::RoomList>) {
          // A full list doubles as the sign that the lobby was entered, and the lobby event goes
          // first so that the state is set before the rooms arrive.
          if (msg.full) Queue(LobbyJoinedEvent{});
          Queue(RoomListEvent{msg.full, std::move(msg.rooms)});
        } else if constexpr (std::is_same_v<T, wire::JoinedPart>) {
          // The front of the lists of the Joined that follows.
          auto& parts = joinedParts_;
          // Several parts may come before one Joined, so they are appended in arrival order.
          parts.players.insert(parts.players.end(), msg.players.begin(), msg.players.end());
          parts.removedSceneViews.insert(parts.removedSceneViews.end(), msg.removedSceneViews.begin(),
                                         msg.removedSceneViews.end());
        } else if constexpr (std::is_same_v<T, wire::Joined>) {
          auto joined = std::make_unique<RoomJoinedEvent>();
          joined->room = std::move(msg.room);
          joined->actor = msg.actor;
          joined->host = msg.host;
          joined->open = msg.open;
          joined->maxPlayers = msg.maxPlayers;
          // Earlier parts go first and the Joined's own entries after them: parts with players 1
          // and 2 and a Joined with 3 give 1, 2, 3.
          joined->players = std::move(joinedParts_.players);
          joined->players.insert(joined->players.end(), msg.players.begin(), msg.players.end());
          joined->scene = std::move(msg.scene);
          joined->removedSceneViews = std::move(joinedParts_.removedSceneViews);
          joined->removedSceneViews.insert(joined->removedSceneViews.end(), msg.removedSceneViews.begin(),
                                           msg.removedSceneViews.end());
          // Emptied so that the next join does not inherit these lists.
          joinedParts_ = {};
          joined->created = msg.created;
          if (msg.spawnCount == 0) {
            Queue(std::move(*joined));
          } else {
            // The count comes from the network, so the memory reserved up front is capped; a
            // longer list still grows as spawns arrive.
            joined->spawns.reserve(std::min<uint32_t>(msg.spawnCount, 4096));
            spawnsToCollect_ = msg.spawnCount;
            joining_ = std::move(joined);
          }
        } else if constexpr (std::is_same_v<T, wire::Left>) {
          Queue(RoomLeftEvent{});
        } else if constexpr (std::is_same_v<T, wire::PlayerEntered>) {
          Queue(PlayerEnteredEvent{std::move(msg.player)});
        } else if constexpr (std::is_same_v<T, wire::PlayerLeft>) {
          Queue(PlayerLeftEvent{{msg.actor, {}}});  // the nick is filled in from the player list when taken
        } else if constexpr (std::is_same_v<T, wire::HostChanged>) {
          Queue(HostChangedEvent{msg.actor});
        } else if constexpr (std::is_same_v<T, wire::RoomOpen>) {
          Queue(RoomOpenChangedEvent{msg.open});
        } else if constexpr (std::is_same_v<T, wire::Spawn>) {
          Queue(SpawnedEvent{std::move(msg)});
        } else if constexpr (std::is_same_v<T, wire::Remove>) {
          Queue(RemovedEvent{msg.viewId});
        } else if constexpr (std::is_same_v<T, wire::Rpc>) {
          Queue(RpcEvent{std::move(msg)});
        } else if constexpr (std::is_same_v<T, wire::LoadScene>) {
          Queue(LoadSceneEvent{std::move(msg.name)});
        } else if constexpr (std::is_same_v<T, wire::TransformSync>) {
          Queue(TransformEvent{msg});
        } else if constexpr (std::is_same_v<T, wire::Error>) {
          // The failed request picks the event, so create and join failures reach their own
          // handlers.
          if (msg.request == wire::MessageType::CreateRoom)
            Queue(CreateRoomFailedEvent{msg.code, std::move(msg.message)});
          else if (msg.request == wire::MessageType::JoinRoom)
            Queue(JoinRoomFailedEvent{msg.code, std::move(msg.message)});
          else
            Queue(RequestFailedEvent{msg.request, msg.code, std::move(msg.message)});
        }
        // Client-to-server messages coming back are ignored.
      },
      m);
}

// Taking an event also applies it, so after a true return the room state already includes it.
// Events still in the queue are not reflected yet.
bool RoomConnection::NextEvent(RoomEvent& out) {
  if (events_.empty()) return false;
  out = std::move(events_.front());
  events_.pop_front();
  // The leaver's nick, while the player list still has it.
  if (auto* left = std::get_if<PlayerLeftEvent>(&out))
    for (const wire::Player& p : players_)
      if (p.actor == left->player.actor) left->player.nick = p.nick;
  // Must follow the nick lookup, as it removes the leaver from players_.
  Apply(out);
  return true;
}

// Keeps the room state in step with the events the caller has taken.
void RoomConnection::Apply(const RoomEvent& ev) {
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, ConnectedEvent>) {
          phase_ = Phase::Ready;
          nick_ = e.nick;
        } else if constexpr (std::is_same_v<T, DisconnectedEvent>) {
          phase_ = Phase::Idle;
          inLobby_ = false;
          rooms_.clear();
          ResetRoom();
        } else if constexpr (std::is_same_v<T, LobbyJoinedEvent>) {
          inLobby_ = true;
        } else if constexpr (std::is_same_v<T, RoomListEvent>) {
          // A full list replaces the known rooms. Otherwise the entries are changes matched by
          // name: removed ones are erased, known ones overwritten and new ones appended.
          if (e.full) rooms_.clear();
          for (const wire::RoomInfo& info : e.rooms) {
            auto it = std::find_if(rooms_.begin(), rooms_.end(), [&](const auto& r) { return r.name == info.name; });
            if (info.removed) {
              if (it != rooms_.end()) rooms_.erase(it);
            } else if (it != rooms_.end()) {
              *it = info;
            } else {
              rooms_.push_back(info);
            }
          }
        } else if constexpr (std::is_same_v<T, RoomJoinedEvent>) {
          inLobby_ = false;
          room_ = e.room;
          actor_ = e.actor;
          host_ = e.host;
          open_ = e.open;
          maxPlayers_ = e.maxPlayers;
          players_ = e.players;
          scene_ = e.scene;
          // View numbers start over with each room, from 1, so the actor's first id is never the
          // bare multiple of the range.
          nextViewN_ = 1;
        } else if constexpr (std::is_same_v<T, RoomLeftEvent>) {
          ResetRoom();
        } else if constexpr (std::is_same_v<T, PlayerEnteredEvent>) {
          players_.push_back(e.player);
        } else if constexpr (std::is_same_v<T, PlayerLeftEvent>) {
          std::erase_if(players_, [&](const wire::Player& p) { return p.actor == e.player.actor; });
        } else if constexpr (std::is_same_v<T, HostChangedEvent>) {
          host_ = e.host;
        } else if constexpr (std::is_same_v<T, RoomOpenChangedEvent>) {
          open_ = e.open;
        } else if constexpr (std::is_same_v<T, LoadSceneEvent>) {
          scene_ = e.scene;
        }
      },
      ev);
}

// Leaves nextViewN_ alone, since taking the next RoomJoinedEvent restarts it.
void RoomConnection::ResetRoom() {
  room_.clear();
  actor_ = host_ = 0;
  open_ = true;
  maxPlayers_ = 0;
  players_.clear();
  scene_.clear();
}

// Reverses the numbering used by Spawn. If the range were 1000, view 2003 would belong to actor 2,
// while view 7 lies below the range and belongs to whoever is host now. Zero and negative ids have
// no owner.
int32_t RoomConnection::OwnerOf(int32_t viewId) const {
  if (viewId <= 0) return 0;
  return viewId < wire::kActorViewRange ? host_ : viewId / wire::kActorViewRange;
}

void RoomConnection::Send(const wire::Message& m) {
  if (!transport_) return;
  wire::Encode(m, out_);
  transport_->Send(Channel::Reliable, out_);
}

bool RoomConnection::JoinLobby() {
  if (!IsConnected()) return false;
  Send(wire::JoinLobby{});
  return true;
}

// False means not connected and no event will follow. A bad name still returns true, because its
// failure is queued as an event just like one from the server, so callers handle both in one
// place.
bool RoomConnection::CreateRoom(const std::string& name, uint16_t maxPlayers, bool open) {
  if (!IsConnected()) return false;
  if (name.empty() || name.size() > wire::kMaxRoomNameBytes) {
    Queue(CreateRoomFailedEvent{ErrorCode::BadRoomName,
                                "Room name must be 1 to " + std::to_string(wire::kMaxRoomNameBytes) + " bytes"});
    return true;
  }
  Send(wire::CreateRoom{name, maxPlayers, open});
  return true;
}

// Follows the same contract as CreateRoom: a bad name returns true and fails through a queued
// event.
bool RoomConnection::JoinRoom(const std::string& name) {
  if (!IsConnected()) return false;
  if (name.empty() || name.size() > wire::kMaxRoomNameBytes) {
    Queue(JoinRoomFailedEvent{ErrorCode::BadRoomName,
                              "Room name must be 1 to " + std::to_string(wire::kMaxRoomNameBytes) + " bytes"});
    return true;
  }
  Send(wire::JoinRoom{name});
  return true;
}

bool RoomConnection::LeaveRoom() {
  // The room state stays in place until RoomLeftEvent or DisconnectedEvent is taken. Without a
  // connection nothing is sent, but the result is still true.
  if (!InRoom()) return false;
  if (IsConnected()) Send(wire::LeaveRoom{});
  return true;
}

void RoomConnection::SetRoomOpen(bool open) {
  if (!IsConnected() || !InRoom()) return;
  Send(wire::RoomOpen{open});
  // The host's own change holds at once: a map loaded right after must see the room closed,
  // before the server's word comes back.
  open_ = open;
}

void RoomConnection::LoadScene(const std::string& scene) {
  // Requests that cannot be sent are ignored without an event.
  if (!IsConnected() || !InRoom() || scene.empty() || scene.size() > wire::kMaxNameBytes) return;
  Send(wire::LoadScene{scene});
  // The host sees its new scene at once; other players get it when they take the LoadSceneEvent.
  if (IsHost()) scene_ = scene;
}

namespace {

// What the server would drop as malformed, refused here instead of vanishing on the way.
bool ValuesFit(const std::vector<wire::WireValue>& values) {
  if (values.size() > wire::kMaxValues) return false;
  // Strings are the only values with a size of their own to check; the total is checked after
  // encoding.
  for (const auto& v : values)
    if (const auto* s = std::get_if<std::string>(&v); s != nullptr && s->size() > wire::kMaxStringValueBytes)
      return false;
  return true;
}

}  // namespace

// Returns the new view's id, or 0 when nothing was sent. No SpawnedEvent is queued here, so the
// caller works from the returned id.
int32_t RoomConnection::Spawn(const std::string& templateName, wire::WireVec3 position, float rotation,
                              std::vector<wire::WireValue> data) {
  // A number at or past the range would spill into the next actor's ids: with a range of 1000,
  // actor 2 and number 1000 would give 3000, which OwnerOf assigns to actor 3.
  if (!transport_ || !IsConnected() || !InRoom() || nextViewN_ >= wire::kActorViewRange) return 0;
  if (templateName.empty() || templateName.size() > wire::kMaxNameBytes || !ValuesFit(data)) return 0;
  const int32_t viewId = actor_ * wire::kActorViewRange + nextViewN_;
  wire::Spawn spawn{templateName, viewId, actor_, position, rotation, std::move(data)};
  wire::Encode(spawn, out_);
  // The limit applies to the encoded bytes, so it can only be tested now. The view number is
  // advanced afterwards, so a refused spawn uses up no id.
  if (out_.size() > wire::kMaxClientMessageBytes) return 0;
  ++nextViewN_;
  transport_->Send(Channel::Reliable, out_);
  return viewId;
}

void RoomConnection::Remove(int32_t viewId) {
  if (IsConnected() && InRoom()) Send(wire::Remove{viewId});
}

// False means the call was not sent; true says only that it was handed to the transport. The local
// actor is filled in as the sender.
bool RoomConnection::Rpc(int32_t viewId, const std::string& name, wire::RpcTarget target,
                         std::vector<wire::WireValue> args) {
  if (!transport_ || !IsConnected() || !InRoom() || name.empty() || name.size() > wire::kMaxNameBytes ||
      !ValuesFit(args))
    return false;
  wire::Rpc rpc{viewId, name, target, actor_, std::move(args)};
  wire::Encode(rpc, out_);
  if (out_.size() > wire::kMaxClientMessageBytes) return false;
  transport_->Send(Channel::Reliable, out_);
  return true;
}

void RoomConnection::SendTransform(const wire::TransformSync& sync) {
  if (!transport_ || !IsConnected() || !InRoom()) return;
  wire::Encode(sync, out_);
  // Sent unreliably: a lost update is not repeated and a late one is dropped in favour of a newer
  // one, so a sync should not depend on an earlier one having arrived.
  transport_->Send(Channel::Unreliable, out_);
}

}  // namespace zirh
