// RoomScoreItem: one row of the end-of-match scoreboard.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Text;

class RoomScoreItem : public Component {
  ZIRH_COMPONENT(RoomScoreItem)
 public:
  Ref<Text> usernameText, killsText, deathsText;

  void NewScoreElement(const std::string& _username, int _kills, int _deaths);
};

}  // namespace zirh
