// RoomListItem: one row of the lobby's room list; a click on it joins that room.
#pragma once

#include "platform/net/room_types.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Text;

class RoomListItem : public Component {
  ZIRH_COMPONENT(RoomListItem)
 public:
  Ref<Text> text;
  Ref<Text> count;
  RoomInfo info;

  void SetUp(const RoomInfo& _info);
  void OnClick();
};

}  // namespace zirh
