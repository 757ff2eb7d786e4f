// RoomLink: what the room service talks to, a room server over a transport (RoomConnection) or
// the offline room on this machine (OfflineRoom): requests out, events in, and the room state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/transport/room_events.h"
#include "platform/net/wire/messages.h"

namespace zirh {

// Use from one thread: each frame Poll() and drain NextEvent(). What the room never echoes back
// to its sender (its own spawns, removals, calls to all or others, scene loads by the host), the
// caller applies locally at once.
class RoomLink {
 public:
  virtual ~RoomLink() = default;

  // Leaves the room and closes; DisconnectedEvent(ClientLeft) follows.
  virtual void Disconnect() = 0;
  // Sends what is queued and makes what arrived ready for NextEvent.
  virtual void Poll() = 0;
  virtual bool NextEvent(RoomEvent& out) = 0;

  // Requests; the answers come as events. False when the request was not taken (not connected,
  // not in a room to leave, or the offline room already taken).
  virtual bool JoinLobby() = 0;
  // maxPlayers 0 takes the room's limit.
  virtual bool CreateRoom(const std::string& name, uint16_t maxPlayers, bool open) = 0;
  virtual bool JoinRoom(const std::string& name) = 0;
  virtual bool LeaveRoom() = 0;
  virtual void SetRoomOpen(bool open) = 0;           // host only
  virtual void LoadScene(const std::string& scene) = 0;  // host only; load it locally too
  // The new object's view id, at once; 0 when none can be given.
  virtual int32_t Spawn(const std::string& templateName, wire::WireVec3 position, float rotation,
                        std::vector<wire::WireValue> data) = 0;
  virtual void Remove(int32_t viewId) = 0;
  // False when not sent.
  virtual bool Rpc(int32_t viewId, const std::string& name, wire::RpcTarget target,
                   std::vector<wire::WireValue> args) = 0;
  // Unreliable; only for views we own.
  virtual void SendTransform(const wire::TransformSync& sync) = 0;

  // Whether other machines can be in its rooms; what is sent to nobody need not be made.
  virtual bool Shared() const = 0;

  // The state, as the link answers it (a server's as of the last event taken).
  virtual bool IsConnected() const = 0;
  virtual bool IsConnecting() const = 0;
  virtual bool InLobby() const = 0;
  virtual const std::vector<wire::RoomInfo>& Rooms() const = 0;
  virtual bool InRoom() const = 0;
  virtual const std::string& RoomName() const = 0;
  virtual int32_t Actor() const = 0;
  virtual int32_t Host() const = 0;
  virtual bool IsHost() const = 0;
  virtual bool RoomOpen() const = 0;
  virtual uint16_t RoomMaxPlayers() const = 0;
  virtual const std::vector<wire::Player>& Players() const = 0;
};

}  // namespace zirh
