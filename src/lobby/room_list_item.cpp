// A room list row.
#include "lobby/room_list_item.h"

#include "lobby/launcher.h"
#include "platform/scene/world.h"
#include "platform/widgets/text.h"
#include "platform/scene/type_builder.h"

namespace zirh {

// Shows one room's name and head count, and keeps the RoomInfo from SetUp so that a later click
// can hand it to the launcher.
void RoomListItem::Describe(TypeBuilder<RoomListItem>& t) {
  t.Field("text", &RoomListItem::text).Field("count", &RoomListItem::count).Operation("OnClick", &RoomListItem::OnClick);
}
ZIRH_REGISTER_COMPONENT(RoomListItem, Component)

void RoomListItem::SetUp(const RoomInfo& _info) {
  info = _info;
  if (text) text->text = info.name;
  // The capacity is text appended to the number, not added to it.
  if (count) count->text = std::to_string(info.playerCount) + std::string(Launcher::RoomCapacity);
}

void RoomListItem::OnClick() {
  if (Launcher* launcher = Launcher::Instance(world())) launcher->JoinRoom(info);
}

}  // namespace zirh
