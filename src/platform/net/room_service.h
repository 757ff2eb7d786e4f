// RoomService: the game's room-based multiplayer service for one world. The same interface runs
// offline (the offline room: one local room, everything local) or over a RoomConnection to
// zirh-server (ENet, or the in-memory transport in multi-machine tests); both are room links.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/network_view.h"
#include "platform/net/room_types.h"
#include "platform/scene/math.h"
#include "platform/scene/value.h"
#include "platform/scene/world.h"
#include "platform/scene/world_system.h"

namespace zirh {

class OfflineRoom;
class RoomConnection;
class RoomLink;
class ViewNumbering;
struct RoomServiceEvents;

class RoomService : public WorldSystem {
 public:
  explicit RoomService(World& world);
  ~RoomService() override;
  static RoomService& Of(World& world);

  // --- connection ---
  bool offlineMode() const;
  // Offline: connected at once to a local service with one local room.
  void SetOfflineMode(bool offline);
  // Connects to zirh-server over ENet; OnConnectedToMaster or OnDisconnected follows.
  bool ConnectUsingSettings(const ConnectSettings& settings);
  // Connects over a connection made by the caller (the in-memory transport in tests).
  bool ConnectWith(std::unique_ptr<RoomConnection> connection, const ConnectSettings& settings);
  void Disconnect();
  bool IsConnected() const;
  bool IsConnectedAndReady() const { return IsConnected(); }
  const ConnectSettings& settings() const { return settings_; }

  std::string nickName = "Oyuncu";
  const std::string& NickName() const { return nickName; }
  void SetNickName(std::string nick) { nickName = std::move(nick); }

  // --- lobby and rooms ---
  bool JoinLobby();
  bool InLobby() const;
  const std::vector<RoomInfo>& roomList() const { return rooms_; }
  bool CreateRoom(const std::string& name, RoomOptions options = {});
  bool JoinRoom(const std::string& name);
  bool LeaveRoom();
  bool InRoom() const;
  const std::string& roomName() const;
  bool roomIsOpen() const;
  void SetRoomOpen(bool open);
  int roomMaxPlayers() const;
  std::vector<Player> PlayerList() const;
  Player LocalPlayer() const;
  int localActor() const;
  bool IsMasterClient() const;
  int masterClientActor() const;

  // --- scenes ---
  // The room host loads a scene for everybody in the room; others follow.
  void LoadLevel(const std::string& scene);

  // --- objects ---
  // Spawns a template on every machine in the room; the local copy is returned at once.
  GameObject* Instantiate(const std::string& templateName, Vec3 position, float rotation, Values data = {});
  // Removes an object (by its owner or the room host) from every machine.
  void Destroy(GameObject* object);
  NetworkView* Find(int viewId) const;

  // --- notifications ---
  void AddCallbackTarget(RoomCallbacks* target);
  void RemoveCallbackTarget(RoomCallbacks* target);

  // Used by NetworkView.
  void SendRpc(NetworkView& view, const std::string& wireName, RpcTarget target, Values args);
  bool IsMine(const NetworkView& view) const;
  // Changes whenever what IsMine answers may have: the room, its host, this machine's actor, or a
  // view's owner. A unit that asks every step about a view on its own object keeps its answer
  // while this stands (the view lives as long as the unit).
  uint64_t ownershipEpoch() const;
  int OwnerOf(const NetworkView& view) const;
  void Unregister(NetworkView& view);

  // The actor whose remote call is running now, this machine's own for a call to all it made;
  // 0 outside a remote call.
  int rpcSender() const { return rpcSender_; }

  // Counters for tests and diagnostics.
  size_t rpcsDropped() const { return rpcsDropped_; }

  // WorldSystem
  void BeginFrame() override;
  void EndFrame() override;
  void OnObjectsBuilt(std::span<GameObject* const> objects, bool fromScene) override;
  void OnObjectDestroyed(GameObject& object) override;
  int order() const override { return -100; }

 private:
  friend struct RoomServiceEvents;
  // The connection while there is one; else the offline room, on or off.
  RoomLink& link();
  const RoomLink& link() const;
  // In a room other machines can share: what is sent reaches somebody.
  bool Relaying() const;
  void Relay(const NetworkView& view, const std::string& wireName, RpcTarget target, const Values& args);
  template <class F> void Notify(F&& f);
  void Dispatch(NetworkView& view, const std::string& wireName, const Values& args, int sender);
  void Register(NetworkView& view);
  void SetOwner(NetworkView& view, int owner);
  void TraceSpawn(const NetworkView& view, const GameObject& object);
  void TraceRemove(const NetworkView& view);
  GameObject* Build(const std::string& templateName, int viewId, int owner, Vec3 position, float rotation,
                    const Values& data);
  void SpawnRemote(const std::string& templateName, int viewId, int owner, Vec3 position, float rotation,
                   Values data);
  void RemoveLocal(int viewId);
  void LeftRoomCleanup();
  void SendTransforms();
  void ApplyTransforms();

  World& world_;
  ConnectSettings settings_;
  std::vector<RoomInfo> rooms_;
  std::unordered_map<int, Ref<NetworkView>> views_;
  std::unique_ptr<ViewNumbering> numbering_;
  std::unique_ptr<OfflineRoom> offlineRoom_;
  std::unique_ptr<RoomConnection> connection_;
  int nextSceneViewId_ = 1;
  std::vector<RoomCallbacks*> callbacks_;
  size_t rpcsDropped_ = 0;
  int rpcSender_ = 0;
  bool lobbyWanted_ = false;  // the player joined the lobby on this connection
  struct Sample;
  std::unordered_map<int, std::unique_ptr<Sample>> samples_;
  // What IsMine read of the link when the epoch last moved; a change of it moves the epoch.
  struct LinkOwnership {
    const RoomLink* link = nullptr;
    bool inRoom = false;
    bool host = false;
    int32_t actor = 0;
    bool operator==(const LinkOwnership&) const = default;
  };
  mutable LinkOwnership ownershipSeen_;
  mutable uint64_t ownershipEpoch_ = 0;
};

}  // namespace zirh
