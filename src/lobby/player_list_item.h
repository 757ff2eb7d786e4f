// PlayerListItem: one row of a room's player list; it goes when its player or the local player
// leaves the room.
#pragma once

#include "platform/net/room_types.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Text;

class PlayerListItem : public Component, public RoomCallbacks {
  ZIRH_COMPONENT(PlayerListItem)
 public:
  Ref<Text> text;
  Player player;

  void SetUp(const Player& _player);

  void OnPlayerLeftRoom(const Player& otherPlayer) override;
  void OnLeftRoom() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace zirh
