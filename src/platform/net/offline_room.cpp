// The offline room: one local room, answered on this machine.
#include "platform/net/offline_room.h"

#include "platform/net/view_numbering.h"

namespace zirh {

// The nick is kept by reference, so a later change of the player's name is seen; the copy placed
// in players_ is only a starting value that Players() refreshes.
OfflineRoom::OfflineRoom(const std::string& nick, ViewNumbering& numbering)
    : nick_(nick), numbering_(numbering), players_{{kActor, nick}} {}

void OfflineRoom::SwitchOn() {
  SwitchOff();
  on_ = true;
  Answer(ConnectedEvent{nick_});
}

void OfflineRoom::SwitchOff() {
  on_ = false;
  inLobby_ = false;
  inRoom_ = false;
  room_.clear();
}

void OfflineRoom::Disconnect() {
  if (!on_) return;
  SwitchOff();
  Answer(DisconnectedEvent{wire::DisconnectCause::ClientLeft, "offline mode ended"});
}

void OfflineRoom::Poll() {
  // Answers wait in a queue of their own until a poll, so one given while an event is being
  // handled does not join the batch being taken.
  for (RoomEvent& event : answers_) events_.push_back(std::move(event));
  answers_.clear();
}

bool OfflineRoom::NextEvent(RoomEvent& out) {
  if (events_.empty()) return false;
  out = std::move(events_.front());
  events_.pop_front();
  return true;
}

bool OfflineRoom::JoinLobby() {
  if (!on_) return false;
  inLobby_ = true;
  Answer(LobbyJoinedEvent{});
  return true;
}

bool OfflineRoom::CreateRoom(const std::string& name, uint16_t, bool open) {
  // A second room is refused until LeaveRoom, so the numbering is not restarted under a room in
  // use.
  if (!on_ || inRoom_) return false;
  inRoom_ = true;
  open_ = open;
  room_ = name.empty() ? "offline room" : name;
  // Our spawns number from 1 in each room, from the moment we are in it.
  numbering_.Restart();
  RoomJoinedEvent joined;
  joined.room = room_;
  joined.actor = kActor;
  joined.host = kActor;
  joined.open = open;
  joined.maxPlayers = 1;
  // Players() is called rather than reading players_, so that the event carries the present nick.
  joined.players = Players();
  joined.created = true;
  Answer(std::move(joined));
  return true;
}

bool OfflineRoom::JoinRoom(const std::string& name) { return CreateRoom(name, 0, true); }

bool OfflineRoom::LeaveRoom() {
  if (!inRoom_) return false;
  inRoom_ = false;
  room_.clear();
  Answer(RoomLeftEvent{});
  return true;
}

void OfflineRoom::SetRoomOpen(bool open) {
  if (on_) open_ = open;
}

int32_t OfflineRoom::Spawn(const std::string&, wire::WireVec3, float, std::vector<wire::WireValue>) {
  return numbering_.Next(kActor);
}

const std::vector<wire::Player>& OfflineRoom::Players() const {
  // The nick is brought up to date on reading, which is why players_ is mutable in a const method.
  players_.front().nick = nick_;
  return players_;
}

}  // namespace zirh
