// A player list row.
#include "lobby/player_list_item.h"

#include "platform/net/room_service.h"
#include "platform/scene/world.h"
#include "platform/widgets/text.h"
#include "platform/scene/type_builder.h"

namespace zirh {

// Keeps a row in step with the room: it listens for room callbacks while enabled, and SetUp stores
// the player whose departure later removes it.
void PlayerListItem::Describe(TypeBuilder<PlayerListItem>& t) { t.Field("text", &PlayerListItem::text); }
ZIRH_REGISTER_COMPONENT(PlayerListItem, Component)

void PlayerListItem::OnEnable() { RoomService::Of(world()).AddCallbackTarget(this); }

void PlayerListItem::OnDisable() {
  // Looks the service up without assuming it exists, since there may be none left to unregister
  // from.
  if (auto* room = world().FindService<RoomService>()) room->RemoveCallbackTarget(this);
}

void PlayerListItem::SetUp(const Player& _player) {
  player = _player;
  if (text) text->text = player.nickName;
}

void PlayerListItem::OnPlayerLeftRoom(const Player& otherPlayer) {
  // Matches by actor number, as two players may share a nickname.
  if (otherPlayer.actorNumber == player.actorNumber) world().Destroy(&gameObject());
}

void PlayerListItem::OnLeftRoom() { world().Destroy(&gameObject()); }

}  // namespace zirh
