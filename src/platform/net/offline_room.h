// OfflineRoom: the room link of a machine that plays alone, answering like a server with one room.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/net/transport/room_link.h"

namespace zirh {

class ViewNumbering;

// Switched off it is a machine with no connection at all: not connected, in no room, its own
// host. Switched on (offline mode) it is connected at once, with a lobby and one room that only
// this machine (actor 1) joins; JoinRoom makes the room. Its state changes when asked; the
// events follow at the next Poll, as a server's answers would. Nothing it is sent goes anywhere,
// and its spawns are numbered by this machine.
class OfflineRoom final : public RoomLink {
 public:
  static constexpr int32_t kActor = 1;

  // The player's nick name and the machine's numbering are the room service's, read as they are.
  OfflineRoom(const std::string& nick, ViewNumbering& numbering);

  // Offline mode on (ConnectedEvent follows) and off (silently; events still due are kept).
  void SwitchOn();
  void SwitchOff();

  void Disconnect() override;
  void Poll() override;
  bool NextEvent(RoomEvent& out) override;

  bool JoinLobby() override;
  bool CreateRoom(const std::string& name, uint16_t maxPlayers, bool open) override;
  bool JoinRoom(const std::string& name) override;
  bool LeaveRoom() override;
  void SetRoomOpen(bool open) override;
  void LoadScene(const std::string&) override {}
  int32_t Spawn(const std::string& templateName, wire::WireVec3 position, float rotation,
                std::vector<wire::WireValue> data) override;
  void Remove(int32_t) override {}
  bool Rpc(int32_t, const std::string&, wire::RpcTarget, std::vector<wire::WireValue>) override { return false; }
  void SendTransform(const wire::TransformSync&) override {}
  bool Shared() const override { return false; }

  bool IsConnected() const override { return on_; }
  bool IsConnecting() const override { return false; }
  bool InLobby() const override { return inLobby_; }
  const std::vector<wire::RoomInfo>& Rooms() const override { return rooms_; }
  bool InRoom() const override { return inRoom_; }
  const std::string& RoomName() const override { return room_; }
  int32_t Actor() const override { return kActor; }
  int32_t Host() const override { return kActor; }
  bool IsHost() const override { return on_; }
  // The last setting stays across rooms while offline.
  bool RoomOpen() const override { return on_ && open_; }
  uint16_t RoomMaxPlayers() const override { return on_ ? 1 : 0; }
  const std::vector<wire::Player>& Players() const override;

 private:
  void Answer(RoomEvent event) { answers_.push_back(std::move(event)); }

  const std::string& nick_;
  ViewNumbering& numbering_;
  bool on_ = false;
  bool inLobby_ = false;
  bool inRoom_ = false;
  bool open_ = true;
  std::string room_;
  std::vector<wire::RoomInfo> rooms_;
  mutable std::vector<wire::Player> players_;
  std::deque<RoomEvent> answers_;  // given, not yet polled
  std::deque<RoomEvent> events_;   // polled, not yet taken
};

}  // namespace zirh
