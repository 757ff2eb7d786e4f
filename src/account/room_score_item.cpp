// Filling an end-of-match scoreboard row.
#include "account/room_score_item.h"

#include "platform/scene/type_builder.h"
#include "platform/widgets/text.h"

namespace zirh {

// Fills one end-of-match row: Describe binds the three text fields by name, and NewScoreElement
// writes a player's name, kills and deaths into them.
void RoomScoreItem::Describe(TypeBuilder<RoomScoreItem>& t) {
  t.Field("usernameText", &RoomScoreItem::usernameText)
      .Field("killsText", &RoomScoreItem::killsText)
      .Field("deathsText", &RoomScoreItem::deathsText);
}
ZIRH_REGISTER_COMPONENT(RoomScoreItem, Component)

void RoomScoreItem::NewScoreElement(const std::string& _username, int _kills, int _deaths) {
  // A label left unset is skipped, and the others are still filled.
  if (usernameText) usernameText->text = _username;
  if (killsText) killsText->text = std::to_string(_kills);
  if (deathsText) deathsText->text = std::to_string(_deaths);
}

}  // namespace zirh
