// The room service: one path through a room link, the offline room or a connection to a server.
#include "platform/net/room_service.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/net/offline_room.h"
#include "platform/net/transport/room_connection.h"
#include "platform/net/view_numbering.h"
#include "platform/net/wire/messages.h"
#include "platform/physics/rigidbody_2d.h"

namespace zirh {

namespace {

// Outside any room this machine numbers and owns its objects as actor 1, as offline.
constexpr int kLoneActor = OfflineRoom::kActor;

// Vec3 is the one alternative with a wire type of its own; the others hold the same type on both
// sides and pass through unchanged. FromWire below is the exact reverse.
wire::WireValue ToWire(const Value& v) {
  return std::visit([](auto& x) -> wire::WireValue {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, Vec3>) return wire::WireVec3{x.x, x.y, x.z};
    else return x;
  }, v);
}

Value FromWire(const wire::WireValue& v) {
  return std::visit([](auto& x) -> Value {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, wire::WireVec3>) return Vec3{x.x, x.y, x.z};
    else return x;
  }, v);
}

std::vector<wire::WireValue> ToWire(const Values& values) {
  std::vector<wire::WireValue> out;
  out.reserve(values.size());
  for (auto& v : values) out.push_back(ToWire(v));
  return out;
}

Values FromWire(const std::vector<wire::WireValue>& values) {
  Values out;
  out.reserve(values.size());
  for (auto& v : values) out.push_back(FromWire(v));
  return out;
}

DisconnectCause FromWire(wire::DisconnectCause c) {
  switch (c) {
    case wire::DisconnectCause::None: return DisconnectCause::None;
    case wire::DisconnectCause::ServerFull: return DisconnectCause::MaxCcuReached;
    case wire::DisconnectCause::BadVersion: return DisconnectCause::InvalidVersion;
    case wire::DisconnectCause::BadNick: return DisconnectCause::InvalidNickName;
    case wire::DisconnectCause::ProtocolError: return DisconnectCause::ProtocolError;
    case wire::DisconnectCause::ServerShutdown: return DisconnectCause::ServerShutdown;
    case wire::DisconnectCause::ClientLeft: return DisconnectCause::DisconnectByClientLogic;
    case wire::DisconnectCause::TimedOut: return DisconnectCause::ClientTimeout;
    case wire::DisconnectCause::ConnectFailed: return DisconnectCause::ExceptionOnConnect;
    case wire::DisconnectCause::TooManyConnections: return DisconnectCause::TooManyConnections;
    case wire::DisconnectCause::HelloTimeout: return DisconnectCause::HelloTimeout;
    case wire::DisconnectCause::TooSlow: return DisconnectCause::TooSlow;
  }
  // The switch has no default, so a value outside the listed causes ends up here and is reported
  // as None.
  return DisconnectCause::None;
}

int FromWire(wire::ErrorCode c) {
  switch (c) {
    case wire::ErrorCode::NameInUse: return static_cast<int>(RoomErrorCode::NameInUse);
    case wire::ErrorCode::RoomNotFound: return static_cast<int>(RoomErrorCode::RoomNotFound);
    case wire::ErrorCode::RoomClosed: return static_cast<int>(RoomErrorCode::RoomClosed);
    case wire::ErrorCode::RoomFull: return static_cast<int>(RoomErrorCode::RoomFull);
    case wire::ErrorCode::BadRoomName: return static_cast<int>(RoomErrorCode::BadRoomName);
    case wire::ErrorCode::TooManySpawns: return static_cast<int>(RoomErrorCode::TooManySpawns);
    case wire::ErrorCode::RateLimited: return static_cast<int>(RoomErrorCode::RateLimited);
    // Codes without a case of their own, including ones added to the wire later, reach the
    // callbacks as OperationNotAllowed.
    default: return static_cast<int>(RoomErrorCode::OperationNotAllowed);
  }
}

RoomInfo FromWire(const wire::RoomInfo& r) {
  return {r.name, r.open, r.playerCount, r.maxPlayers, r.removed};
}

wire::RpcTarget ToWire(RpcTarget t) {
  switch (t) {
    case RpcTarget::All: return wire::RpcTarget::All;
    case RpcTarget::Others: return wire::RpcTarget::Others;
    // MasterClient is the remaining target; the wire calls the same role Host.
    default: return wire::RpcTarget::Host;
  }
}

const char* TargetName(RpcTarget t) {
  switch (t) {
    case RpcTarget::All: return "All";
    case RpcTarget::Others: return "Others";
    default: return "MasterClient";
  }
}

nlohmann::json ValueJson(const Value& v) {
  return std::visit([](auto& x) -> nlohmann::json {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, Vec3>) return nlohmann::json::array({x.x, x.y, x.z});
    else return x;
  }, v);
}

}  // namespace

const char* DisconnectCauseName(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None: return "None";
    case DisconnectCause::MaxCcuReached: return "MaxCcuReached";
    case DisconnectCause::InvalidVersion: return "InvalidVersion";
    case DisconnectCause::InvalidNickName: return "InvalidNickName";
    case DisconnectCause::ProtocolError: return "ProtocolError";
    case DisconnectCause::ServerShutdown: return "ServerShutdown";
    case DisconnectCause::DisconnectByClientLogic: return "DisconnectByClientLogic";
    case DisconnectCause::ClientTimeout: return "ClientTimeout";
    case DisconnectCause::ExceptionOnConnect: return "ExceptionOnConnect";
    case DisconnectCause::TooManyConnections: return "TooManyConnections";
    case DisconnectCause::HelloTimeout: return "HelloTimeout";
    case DisconnectCause::TooSlow: return "TooSlow";
  }
  return "Unknown";
}

// The latest transform an owner sent, which a copy that is not owned moves toward.
struct RoomService::Sample {
  Vec3 position;
  float rotation = 0;
  Vec3 velocity;
  // Set once a pose has been stored, received for a copy or sent for an owned view, and not
  // cleared again. Until then position and rotation are only defaults and must not be applied.
  bool fresh = false;
  double lastSent = 0;  // owned views: when the last update went out
};

// The offline room holds references to nickName and the numbering, so both must outlive it.
// Members are built in declared order, so numbering_ must be declared ahead of offlineRoom_, whose
// initializer dereferences it. The callback lets the numbering ask whether an id is already
// registered.
RoomService::RoomService(World& world)
    : world_(world),
      numbering_(std::make_unique<ViewNumbering>([this](int32_t id) { return views_.count(id) > 0; })),
      offlineRoom_(std::make_unique<OfflineRoom>(nickName, *numbering_)) {}

RoomService& RoomService::Of(World& world) { return world.Service<RoomService>(world); }

// Defined here because destroying the owned pointers needs complete types, and Sample is completed
// only in this file.
RoomService::~RoomService() = default;

// A connection takes precedence for as long as the object exists, even after it has disconnected.
// Without one, the offline room answers: switched off, it stands for a machine with no connection;
// switched on, for offline mode. Callers must ask again after anything that may replace the
// connection, since the reference does not follow the change.
RoomLink& RoomService::link() { return connection_ ? static_cast<RoomLink&>(*connection_) : *offlineRoom_; }

const RoomLink& RoomService::link() const {
  return connection_ ? static_cast<const RoomLink&>(*connection_) : *offlineRoom_;
}

// --- connection ------------------------------------------------------------------------------

bool RoomService::offlineMode() const { return offlineRoom_->IsConnected(); }

void RoomService::SetOfflineMode(bool offline) {
  // Asking for the mode already in force does nothing, so a repeated call does not reset the
  // offline room or its room state.
  if (offline == offlineMode()) return;
  if (!offline) {
    offlineRoom_->SwitchOff();
    return;
  }
  // The connection has to go before offline mode starts, because link() would otherwise go on
  // choosing it over the offline room. Events it still held are dropped with it.
  if (connection_) {
    connection_->Disconnect();
    connection_.reset();
  }
  // This queues a ConnectedEvent, so OnConnectedToMaster arrives from BeginFrame and not inside
  // this call.
  offlineRoom_->SwitchOn();
}

bool RoomService::ConnectUsingSettings(const ConnectSettings& settings) {
  return ConnectWith(std::make_unique<RoomConnection>(), settings);
}

bool RoomService::ConnectWith(std::unique_ptr<RoomConnection> connection, const ConnectSettings& settings) {
  // Checked ahead of the connection test because an offline room that is on also reports itself
  // connected, and the caller would get the less helpful message.
  if (offlineMode()) {
    world_.log().Warning("room service: connecting is not possible in offline mode; turn offline mode off first");
    return false;
  }
  if (link().IsConnected() || link().IsConnecting()) {
    world_.log().Warning("room service: already connected or connecting");
    return false;
  }
  settings_ = settings;
  // From here link() is the new connection. An earlier one that had already disconnected is
  // destroyed by this assignment.
  connection_ = std::move(connection);
  std::string error;
  if (!connection_->Connect(settings.address, settings.port, settings.gameVersion, nickName, error)) {
    world_.log().Error("room service: cannot connect to {}:{}: {}", settings.address, settings.port, error);
    // Dropping the failed connection gives the link back to the offline room, which is switched
    // off at this point, so the machine counts as its own host again and another attempt is
    // allowed.
    connection_.reset();
    return false;
  }
  return true;
}

void RoomService::Disconnect() {
  // A deliberate disconnect also ends the wish to be in the lobby, so a room-left event handled
  // afterwards does not ask for it again.
  lobbyWanted_ = false;
  link().Disconnect();
}

bool RoomService::IsConnected() const { return link().IsConnected(); }

// --- lobby and rooms ------------------------------------------------------------------------

bool RoomService::JoinLobby() {
  // Remembered even if the link refuses the request now. The handler of RoomLeftEvent reads it to
  // bring the player back to the lobby after a room.
  lobbyWanted_ = true;
  return link().JoinLobby();
}

bool RoomService::InLobby() const { return link().InLobby(); }

bool RoomService::CreateRoom(const std::string& name, RoomOptions options) {
  // Clamped before the cast, which would otherwise wrap: 70000 becomes 65535 rather than 4464, and
  // -1 becomes 0.
  return link().CreateRoom(name, static_cast<uint16_t>(std::clamp(options.maxPlayers, 0, 65535)), options.isOpen);
}

bool RoomService::JoinRoom(const std::string& name) { return link().JoinRoom(name); }

bool RoomService::LeaveRoom() { return link().LeaveRoom(); }

bool RoomService::InRoom() const { return link().InRoom(); }

const std::string& RoomService::roomName() const { return link().RoomName(); }

bool RoomService::roomIsOpen() const { return link().RoomOpen(); }

void RoomService::SetRoomOpen(bool open) {
  // A call from a machine that is not the host is ignored without a message. With the offline room
  // switched off the request gets through this test but changes nothing.
  if (IsMasterClient()) link().SetRoomOpen(open);
}

int RoomService::roomMaxPlayers() const { return link().RoomMaxPlayers(); }

// The local and host flags are worked out from the link at the time of the call, so the list is a
// snapshot. With the offline room as the link it holds the one local player even outside a room.
std::vector<Player> RoomService::PlayerList() const {
  std::vector<Player> out;
  for (auto& p : link().Players())
    out.push_back({p.actor, p.nick, p.actor == link().Actor(), p.actor == link().Host()});
  return out;
}

Player RoomService::LocalPlayer() const { return {localActor(), nickName, true, IsMasterClient()}; }

// Outside a room the link's actor number is not used; the machine counts as actor 1, the number it
// would have in the offline room.
int RoomService::localActor() const { return link().InRoom() ? link().Actor() : kLoneActor; }

bool RoomService::IsMasterClient() const {
  // Outside a room, a machine with no connection is its own host.
  return link().IsHost() || (!link().InRoom() && !link().IsConnected());
}

// Outside a room this machine's own number stands in for the host's, so OwnerOf gives a usable
// actor for scene objects there too.
int RoomService::masterClientActor() const { return link().InRoom() ? link().Host() : localActor(); }

// --- scenes ---------------------------------------------------------------------------------

void RoomService::LoadLevel(const std::string& scene) {
  // The host's load goes to everybody; anyone else's load stays on this machine.
  if (link().IsHost()) link().LoadScene(scene);
  world_.LoadScene(scene);
}

// --- objects --------------------------------------------------------------------------------

GameObject* RoomService::Build(const std::string& templateName, int viewId, int owner, Vec3 position, float rotation,
                               const Values& data) {
  // Decides whether this is a copy steered by another machine. It relies on localActor() already
  // being the number in the current room.
  const bool remote = owner != localActor();
  SpawnParams params;
  params.position = position;
  params.rotation = rotation;
  // The hook captures the arguments by reference, so it has to run before Build returns. It fills
  // in the view's identity ahead of registration, so Register finds a nonzero id and does not hand
  // out another.
  params.beforeCreate = [&](GameObject& root) {
    auto* view = root.GetComponent<NetworkView>();
    // A template without a NetworkView on its root is still built, but gets no id and no owner.
    if (!view) return;
    view->viewId = viewId;
    view->ownerActor = owner;  // before anything could ask about it: no ownership change
    view->instantiationData = data;
    view->templateName = templateName;
    // A copy moved by its owner's updates follows them; its own physics must not fight them.
    if (remote && view->synchronizeTransform)
      for (Rigidbody2D* body : root.GetComponentsInChildren<Rigidbody2D>(true)) body->bodyType = RigidbodyType2D::Kinematic;
  };
  return world_.Instantiate(templateName, params);
}

GameObject* RoomService::Instantiate(const std::string& templateName, Vec3 position, float rotation, Values data) {
  // In a room the room gives the id and tells the others; outside one this machine numbers it.
  const int viewId = link().InRoom()
                         ? link().Spawn(templateName, {position.x, position.y, position.z}, rotation, ToWire(data))
                         : numbering_->Next(localActor());
  // Id 0 means that no number was available. It is also the mark of an unnumbered view, so
  // building with it would make Register try to assign one.
  if (viewId == 0) {
    world_.log().Error("room service: cannot spawn '{}': no view id left for this player", templateName);
    return nullptr;
  }
  GameObject* object = Build(templateName, viewId, localActor(), position, rotation, data);
  if (!object) {
    // The id was taken before the object was built, and in a room the others may have been told of
    // the spawn. Removing it keeps them from holding a copy of an object its owner does not have.
    link().Remove(viewId);
    return nullptr;
  }
  if (auto* view = object->GetComponent<NetworkView>()) TraceSpawn(*view, *object);
  else world_.log().Warning("room service: template '{}' has no NetworkView; its copies cannot be reached", templateName);
  return object;
}

void RoomService::SpawnRemote(const std::string& templateName, int viewId, int owner, Vec3 position, float rotation,
                              Values data) {
  if (views_.count(viewId)) return;  // already here (a spawn replayed after a scene load)
  GameObject* object = Build(templateName, viewId, owner, position, rotation, data);
  // Nothing is sent back when the template cannot be built: the object belongs to another machine,
  // and later calls to this id find no view and are dropped.
  if (!object) return;
  if (auto* view = object->GetComponent<NetworkView>()) TraceSpawn(*view, *object);
}

void RoomService::TraceSpawn(const NetworkView& view, const GameObject& object) {
  // Leaves before the event is put together, so a spawn costs nothing extra when tracing is off.
  if (!world_.tracing()) return;
  Vec3 p = object.transform().position();
  world_.Trace({{"event", "spawn"}, {"template", view.templateName}, {"view", view.viewId},
                {"owner", view.ownerActor}, {"position", {p.x, p.y, p.z}}});
}

void RoomService::Destroy(GameObject* object) {
  if (!object || object->destroyed()) return;
  NetworkView* view = object->GetComponent<NetworkView>();
  if (!view) {
    // Without a view the room has no id for the object, so the removal stays on this machine.
    world_.Destroy(object);
    return;
  }
  // Outside a room IsMine is true for every view, so this refusal applies only to a player in a
  // room who is neither the owner nor the host.
  if (!IsMine(*view) && !link().IsHost()) {
    world_.log().Warning("room service: cannot remove view {}: only its owner or the room host may", view->viewId);
    return;
  }
  // The room is told first, while the view and its id are still there to read. The trace also has
  // to come before the destroy, because TraceRemove skips an object whose removal is pending.
  link().Remove(view->viewId);
  TraceRemove(*view);
  world_.Destroy(object);
}

// Used for removals the room has announced, so nothing is sent back to it. An id that is unknown
// or whose view is gone is ignored, which makes a repeated removal harmless.
void RoomService::RemoveLocal(int viewId) {
  auto it = views_.find(viewId);
  if (it == views_.end() || !it->second) return;
  TraceRemove(*it->second);
  world_.Destroy(it->second->gameObject());
}

// Once per object: a removal already under way is not traced again.
void RoomService::TraceRemove(const NetworkView& view) {
  if (!world_.tracing() || view.gameObject().pendingDestroy()) return;
  world_.Trace({{"event", "remove"}, {"view", view.viewId}, {"template", view.templateName}});
}

NetworkView* RoomService::Find(int viewId) const {
  auto it = views_.find(viewId);
  if (it == views_.end()) return nullptr;
  NetworkView* v = it->second.get();
  // A view on its way out counts as gone although it is still in the map, so neither remote calls
  // nor transforms reach an object waiting to be destroyed.
  return v && !v->gameObject().pendingDestroy() ? v : nullptr;
}

// A view's owner never changes once it is registered; the owners set on registering move the
// ownership epoch, for a unit that asked about its view before.
void RoomService::Register(NetworkView& view) {
  // Id 0 marks a view that came neither from Build nor from a scene, such as one created directly.
  // It is numbered and owned by this machine, and the room is not told about it.
  if (view.viewId == 0) {
    view.viewId = numbering_->Next(localActor());
    SetOwner(view, localActor());
  }
  auto& slot = views_[view.viewId];
  // Registering the same view again is quiet. When two different views claim one id, the later one
  // takes the slot; the earlier stays in the world but can no longer be found by id.
  if (slot && slot.get() != &view)
    world_.log().Warning("room service: view id {} taken twice ('{}' and '{}')", view.viewId,
                         slot->gameObject().name, view.gameObject().name);
  slot = Ref<NetworkView>(&view);
}

void RoomService::Unregister(NetworkView& view) {
  auto it = views_.find(view.viewId);
  // Erases only the view's own entry or an emptied one. If views A and B both claimed id 7 and B
  // holds the slot, unregistering A leaves B reachable. This runs from both OnObjectDestroyed and
  // NetworkView::OnDestroy, so a second call must find nothing to do.
  if (it != views_.end() && (it->second.get() == &view || !it->second)) views_.erase(it);
  samples_.erase(view.viewId);
}

void RoomService::OnObjectsBuilt(std::span<GameObject* const> objects, bool fromScene) {
  // Numbering starts again with each scene, so the ids do not depend on how many scenes a machine
  // has loaded before.
  if (fromScene) nextSceneViewId_ = 1;
  for (GameObject* o : objects) {
    for (NetworkView* view : o->GetComponents<NetworkView>()) {
      if (fromScene) {
        // The same on every machine: scene objects are numbered in scene order, past the ids of
        // objects kept from the previous scene (which every machine kept alike).
        while (views_.count(nextSceneViewId_)) ++nextSceneViewId_;
        // With ids 1 and 3 kept from the previous scene, three new scene views get 2, 4 and 5. The
        // order of the objects passed in must therefore be the same on all machines, or an id
        // would name different objects.
        view->viewId = nextSceneViewId_++;
        // Owner 0 ties the object to whoever is host at the time, so a change of host needs no
        // update of the views.
        SetOwner(*view, 0);
      }
      // Registered inside the loop, so the search for the next free id already sees the views
      // numbered before it.
      Register(*view);
    }
  }
}

void RoomService::OnObjectDestroyed(GameObject& object) {
  for (NetworkView* view : object.GetComponents<NetworkView>()) Unregister(*view);
}

// Outside a room this machine steers everything, whatever owner a view carries. In a room, a view
// with owner 0 belongs to the host, and one with owner 3 only to actor 3.
bool RoomService::IsMine(const NetworkView& view) const {
  if (!link().InRoom()) return true;
  if (view.ownerActor == 0) return link().IsHost();
  return view.ownerActor == link().Actor();
}

void RoomService::SetOwner(NetworkView& view, int owner) {
  // An unchanged owner leaves the epoch alone, so remembered answers to IsMine are not thrown away
  // for nothing.
  if (view.ownerActor == owner) return;
  view.ownerActor = owner;
  ++ownershipEpoch_;
}

uint64_t RoomService::ownershipEpoch() const {
  // Read from the link on each call, so a change made anywhere (a call, an event, a new
  // connection) is seen at once.
  const RoomLink& l = link();
  // These are the values IsMine depends on besides the view's own owner, with the link's address
  // added so that a replaced connection counts as a change. A caller can keep an IsMine answer
  // together with the epoch and ask again only when the number differs.
  const LinkOwnership now{&l, l.InRoom(), l.IsHost(), l.Actor()};
  if (now != ownershipSeen_) {
    ownershipSeen_ = now;
    ++ownershipEpoch_;
  }
  return ownershipEpoch_;
}

int RoomService::OwnerOf(const NetworkView& view) const {
  return view.ownerActor == 0 ? masterClientActor() : view.ownerActor;
}

// --- remote calls -------------------------------------------------------------------------

void RoomService::SendRpc(NetworkView& view, const std::string& wireName, RpcTarget target, Values args) {
  // The arguments are turned into JSON only when tracing. The trace records the call as it was
  // made, whether or not it is then relayed.
  if (world_.tracing()) {
    nlohmann::json traced = nlohmann::json::array();
    for (auto& a : args) traced.push_back(ValueJson(a));
    world_.Trace({{"event", "rpc"}, {"name", wireName}, {"view", view.viewId}, {"target", TargetName(target)},
                  {"args", std::move(traced)}});
  }
  switch (target) {
    case RpcTarget::All:
      // Runs here inside the call, so the caller reads its effect at once; the others later.
      Relay(view, wireName, target, args);
      Dispatch(view, wireName, args, localActor());
      break;
    // The caller's own copy does not run the handler, so outside a shared room such a call has no
    // effect beyond the trace.
    case RpcTarget::Others:
      Relay(view, wireName, target, args);
      break;
    case RpcTarget::MasterClient:
      // Exactly one machine should run the call. A player who is not the host sends it on; the
      // host, and a machine outside a room, runs it at once with itself as sender.
      if (link().InRoom() && !link().IsHost()) Relay(view, wireName, target, args);
      else Dispatch(view, wireName, args, localActor());
      break;
  }
}

// Offline mode does have a room, but the offline link is not shared, so neither calls nor
// transforms are sent from it.
bool RoomService::Relaying() const { return link().InRoom() && link().Shared(); }

void RoomService::Relay(const NetworkView& view, const std::string& wireName, RpcTarget target, const Values& args) {
  // The arguments are converted to wire values only when there is somebody to receive them.
  if (Relaying()) link().Rpc(view.viewId, wireName, ToWire(target), ToWire(args));
}

void RoomService::Dispatch(NetworkView& view, const std::string& wireName, const Values& args, int sender) {
  // Calls a handler makes run inside this one: the outer sender comes back after them.
  const int outerSender = rpcSender_;
  rpcSender_ = sender;
  // The reference shows whether a handler has destroyed the object, which the raw pointers
  // collected below cannot.
  Ref<GameObject> object(&view.gameObject());
  bool found = false;
  // Components added by a call do not get the same call.
  std::vector<Component*> targets;
  for (auto& c : view.gameObject().components()) targets.push_back(c.get());
  for (Component* c : targets) {
    // Checked before each component: once an earlier handler has made the object go away, the
    // remaining pointers must not be followed.
    if (!object) break;
    const MethodInfo* rpc = c->Type().FindRpc(wireName);
    if (!rpc) continue;
    // The search goes on after a match, so every component that declares the name gets the call.
    // Finding it counts even if the invocation then fails, which is logged as a separate error and
    // does not stop the others.
    found = true;
    std::string error;
    if (!rpc->invoke(*c, args, error)) world_.log().Error("remote call on '{}': {}", view.gameObject().name, error);
  }
  rpcSender_ = outerSender;
  if (!found) {
    // Counts calls that reached an object on which no component declared the name; a failed
    // invocation is not included.
    ++rpcsDropped_;
    world_.log().Error("remote call '{}' reached '{}', where no component declares it", wireName, view.gameObject().name);
  }
}

// --- notifications ------------------------------------------------------------------------

void RoomService::AddCallbackTarget(RoomCallbacks* target) {
  // A target added twice is kept once, so it does not get each notification twice.
  if (std::find(callbacks_.begin(), callbacks_.end(), target) == callbacks_.end()) callbacks_.push_back(target);
}

void RoomService::RemoveCallbackTarget(RoomCallbacks* target) {
  // The entry is set to null and swept out at the end of the next Notify. Targets are held as
  // plain pointers, so one must be removed here before it is destroyed.
  std::replace(callbacks_.begin(), callbacks_.end(), target, static_cast<RoomCallbacks*>(nullptr));
}

template <class F> void RoomService::Notify(F&& f) {
  // Callbacks may add or remove targets while this runs, so the loop walks a copy. A target added
  // meanwhile waits for the next notification; one removed meanwhile is skipped, because each is
  // looked up in the live list just before its call.
  std::vector<RoomCallbacks*> targets = callbacks_;
  for (RoomCallbacks* t : targets)
    if (t && std::find(callbacks_.begin(), callbacks_.end(), t) != callbacks_.end()) f(*t);
  std::erase(callbacks_, nullptr);
}

void RoomService::LeftRoomCleanup() { numbering_->Restart(); }

// Turns a room link's events into the world's changes and the notifications.
struct RoomServiceEvents {
  static void Handle(RoomService& s, const ConnectedEvent&) {
    s.Notify([](RoomCallbacks& c) { c.OnConnectedToMaster(); });
  }
  static void Handle(RoomService& s, const DisconnectedEvent& e) {
    DisconnectCause cause = FromWire(e.cause);
    // The wish for the lobby ends with the connection; after connecting again JoinLobby has to be
    // called anew. All of the service's own state is settled before the callbacks run, so one of
    // them may start a new connection.
    s.lobbyWanted_ = false;
    s.world_.log().Info("room service: disconnected ({}) {}", DisconnectCauseName(cause), e.message);
    s.LeftRoomCleanup();
    s.Notify([cause](RoomCallbacks& c) { c.OnDisconnected(cause); });
  }
  static void Handle(RoomService& s, const LobbyJoinedEvent&) {
    s.Notify([](RoomCallbacks& c) { c.OnJoinedLobby(); });
  }
  static void Handle(RoomService& s, const RoomListEvent& e) {
    // Callbacks receive only the rooms named in this event, including removed ones, while rooms_
    // is rebuilt from the link's complete list. That happens before the notification, so a
    // callback that reads the full list sees the new state.
    std::vector<RoomInfo> changed;
    for (auto& r : e.rooms) changed.push_back(FromWire(r));
    s.rooms_.clear();
    for (auto& r : s.link().Rooms()) s.rooms_.push_back(FromWire(r));
    s.Notify([&](RoomCallbacks& c) { c.OnRoomListUpdate(changed); });
  }
  static void Handle(RoomService& s, const RoomJoinedEvent& e) {
    s.numbering_->Restart();
    const bool created = e.created;
    if (!e.scene.empty() && e.scene != s.world_.activeSceneName()) {
      // A later joiner loads the room's scene now, so the kept spawns land in it.
      try {
        s.world_.LoadSceneNow(e.scene);
      } catch (const DataError& err) {
        // A scene that fails to load does not undo the join: the removals, spawns and
        // notifications below still take place in the scene that is active.
        s.world_.log().Error("room service: cannot load the room's scene '{}': {}", e.scene, err.what());
      }
    }
    // Must follow the scene load, which creates and numbers the scene objects these ids refer to.
    // Done earlier, the ids would match nothing or objects of the old scene, and things already
    // removed from the room would reappear.
    for (int id : e.removedSceneViews) s.RemoveLocal(id);
    for (auto& sp : e.spawns)
      s.SpawnRemote(sp.templateName, sp.viewId, sp.owner, {sp.position.x, sp.position.y, sp.position.z}, sp.rotation,
                    FromWire(sp.data));
    // The creator gets OnCreatedRoom first and then OnJoinedRoom; other players get only the
    // second. Both come after the spawns, so a callback can already find the room's objects.
    if (created) s.Notify([](RoomCallbacks& c) { c.OnCreatedRoom(); });
    s.Notify([](RoomCallbacks& c) { c.OnJoinedRoom(); });
  }
  static void Handle(RoomService& s, const RoomLeftEvent&) {
    s.LeftRoomCleanup();
    // A player who came from the lobby goes back to it: its room list, and the notification
    // the menu waits for after a match.
    if (s.lobbyWanted_ && !s.offlineMode() && s.link().IsConnected()) s.link().JoinLobby();
    s.Notify([](RoomCallbacks& c) { c.OnLeftRoom(); });
  }
  static void Handle(RoomService& s, const CreateRoomFailedEvent& e) {
    // Callbacks get the public RoomErrorCode as a plain number, not the wire code.
    int code = FromWire(e.code);
    s.Notify([&](RoomCallbacks& c) { c.OnCreateRoomFailed(code, e.message); });
  }
  static void Handle(RoomService& s, const JoinRoomFailedEvent& e) {
    int code = FromWire(e.code);
    s.Notify([&](RoomCallbacks& c) { c.OnJoinRoomFailed(code, e.message); });
  }
  static void Handle(RoomService& s, const RequestFailedEvent& e) {
    s.world_.log().Warning("room service: {} refused: {}", wire::MessageTypeName(e.request), e.message);
    int code = FromWire(e.code);
    s.Notify([&](RoomCallbacks& c) { c.OnRequestFailed(code, e.message); });
  }
  static void Handle(RoomService& s, const PlayerEnteredEvent& e) {
    Player p{e.player.actor, e.player.nick, false, e.player.actor == s.link().Host()};
    s.Notify([&](RoomCallbacks& c) { c.OnPlayerEnteredRoom(p); });
  }
  static void Handle(RoomService& s, const PlayerLeftEvent& e) {
    // The host flag is false even if the player who left was the host; the new host is announced
    // by a HostChangedEvent of its own.
    Player p{e.player.actor, e.player.nick, false, false};
    s.Notify([&](RoomCallbacks& c) { c.OnPlayerLeftRoom(p); });
  }
  static void Handle(RoomService& s, const HostChangedEvent& e) {
    // The event carries only the actor number, so the nick is looked up in the player list and
    // stays empty if the actor is not there. Scene objects need no work here: IsMine asks the link
    // for the host on each call, and ownershipEpoch notices the change.
    Player host{e.host, {}, e.host == s.link().Actor(), true};
    for (auto& p : s.link().Players())
      if (p.actor == e.host) host.nickName = p.nick;
    s.world_.Trace({{"event", "host"}, {"actor", host.actorNumber}, {"nick", host.nickName}, {"local", host.isLocal}});
    s.Notify([&](RoomCallbacks& c) { c.OnMasterClientSwitched(host); });
  }
  // Nothing to store, since roomIsOpen() reads the link directly.
  static void Handle(RoomService&, const RoomOpenChangedEvent&) {}
  static void Handle(RoomService& s, const SpawnedEvent& e) {
    auto& sp = e.spawn;
    s.SpawnRemote(sp.templateName, sp.viewId, sp.owner, {sp.position.x, sp.position.y, sp.position.z}, sp.rotation,
                  FromWire(sp.data));
  }
  static void Handle(RoomService& s, const RemovedEvent& e) { s.RemoveLocal(e.viewId); }
  static void Handle(RoomService& s, const RpcEvent& e) {
    NetworkView* view = s.Find(e.rpc.viewId);
    if (!view) return;  // removed here already: dropped, as a late call to a gone unit should be
    // The sender's actor number is held in rpcSender_ while the handlers run, so they can tell who
    // made the call.
    s.Dispatch(*view, e.rpc.name, FromWire(e.rpc.args), e.rpc.sender);
  }
  static void Handle(RoomService& s, const LoadSceneEvent& e) {
    // Every machine may have loaded the scene itself already (the end of a match does).
    if (s.world_.activeSceneName() == e.scene || s.world_.pendingSceneName() == e.scene) return;
    s.world_.LoadScene(e.scene);
  }
  static void Handle(RoomService& s, const TransformEvent& e) {
    // Only the latest pose is kept; two updates in one frame leave the second. An update may come
    // before its view exists here, and the sample then waits, since ApplyTransforms passes over
    // ids it cannot find.
    auto& sample = s.samples_[e.sync.viewId];
    if (!sample) sample = std::make_unique<RoomService::Sample>();
    sample->position = {e.sync.position.x, e.sync.position.y, e.sync.position.z};
    sample->rotation = e.sync.rotation;
    sample->velocity = {e.sync.velocity.x, e.sync.velocity.y, 0};
    sample->fresh = true;
  }
};

// --- the frame ---------------------------------------------------------------------------

void RoomService::BeginFrame() {
  // Each event is taken out into this local before it is handled, so the handler's reference stays
  // valid even if a callback drops the connection the event came from.
  RoomEvent event;
  auto handle = [this](auto& e) { RoomServiceEvents::Handle(*this, e); };
  // The offline room's answers first, even once a connection has taken its place: they were
  // given before anything the connection brings.
  offlineRoom_->Poll();
  while (offlineRoom_->NextEvent(event)) std::visit(handle, event);
  // The offline room brings no transforms from others, so without a connection the frame's work is
  // done.
  if (!connection_) return;
  connection_->Poll();
  // A notification may go offline, which drops the connection and what it still brings.
  while (connection_ && connection_->NextEvent(event)) std::visit(handle, event);
  // Runs after all events have been taken, so copies move toward poses that arrived in this same
  // frame. The link may have changed in a callback, which is why ownership is asked again for each
  // view there.
  ApplyTransforms();
}

void RoomService::EndFrame() {
  if (Relaying()) SendTransforms();
  // For the offline room this makes answers given during the frame ready to be taken at the next
  // BeginFrame.
  link().Poll();
}

void RoomService::SendTransforms() {
  const double now = world_.clock().time();
  for (auto& [id, ref] : views_) {
    NetworkView* v = ref.get();
    if (!v || !v->synchronizeTransform || !IsMine(*v)) continue;
    // A rate of 15 gives an update about every 0.067 seconds. Zero or a negative rate does not
    // stop the updates but falls back to 0.1 seconds, and also avoids a division by zero.
    double interval = v->sendRate > 0 ? 1.0 / v->sendRate : 0.1;
    auto& sample = samples_[id];
    if (!sample) sample = std::make_unique<Sample>();
    // The first update goes out at once, because fresh is still false. The small allowance absorbs
    // rounding: at 60 frames a second, four frames add up to one interval of 1/15, and a sum a
    // hair too small would otherwise delay the update by a whole frame.
    if (sample->fresh && now - sample->lastSent < interval - 1e-6) continue;
    Vec3 p = v->transform().position();
    // The body's own velocity where there is one; else the movement since the last update.
    Vec3 velocity{(p.x - sample->position.x) / static_cast<float>(std::max(interval, 1e-3)),
                  (p.y - sample->position.y) / static_cast<float>(std::max(interval, 1e-3)), 0};
    if (auto* body = v->GetComponent<Rigidbody2D>()) velocity = Vec3(body->velocity());
    wire::TransformSync sync;
    sync.viewId = id;
    sync.position = {p.x, p.y, p.z};
    sync.rotation = v->transform().rotation();
    sync.velocity = {velocity.x, velocity.y, 0};
    sync.timestamp = now;
    link().SendTransform(sync);
    // The sent pose is stored as the starting point for the next movement estimate, in the same
    // map that holds received poses for copies.
    sample->position = p;
    sample->lastSent = now;
    sample->fresh = true;
  }
}

void RoomService::ApplyTransforms() {
  const float dt = world_.clock().deltaTime();
  for (auto& [id, sample] : samples_) {
    NetworkView* v = Find(id);
    // Owned views have samples too, holding what was last sent. Without the ownership test they
    // would be pulled back toward their own earlier pose.
    if (!v || IsMine(*v) || !sample->fresh) continue;
    Transform& t = v->transform();
    // Move most of the way each frame, so copies follow smoothly and settle on the owner's pose.
    float k = std::clamp(dt * 15.0f, 0.0f, 1.0f);
    Vec3 p = t.position();
    // The target leads the last received position by one frame of movement. The lead does not
    // build up, so when updates stop, the copy settles close to the last pose instead of drifting
    // on.
    Vec3 target = sample->position + Vec3(sample->velocity.x, sample->velocity.y, 0) * dt;
    // At 60 frames a second k is 0.25, so a copy 4 units away moves 1 unit this frame and 0.75 the
    // next. From a frame time of 1/15 second upward k is 1 and the copy lands on the target
    // without overshooting.
    t.SetPosition(p + (target - p) * k);
    float r = t.rotation();
    // The remainder picks the shorter way round, between -180 and 180 degrees. From 10 toward 350
    // the plain difference is 340, which becomes -20; with k at 0.25 the copy turns to 5 instead
    // of swinging almost a full circle.
    float d = std::remainder(sample->rotation - r, 360.0f);
    t.SetRotation(r + d * k);
  }
}

}  // namespace zirh
