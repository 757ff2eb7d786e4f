// ScoreElement: one row of the global or the in-match scoreboard.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Image;
class Text;

class ScoreElement : public Component {
  ZIRH_COMPONENT(ScoreElement)
 public:
  Ref<Text> usernameText, killsText, deathsText, scoreText;
  // Optional: a row template may leave them out.
  Ref<Text> moneyText, levelText;
  Ref<Image> rankSprite;

  void NewScoreElement(const std::string& _username, int _kills, int _deaths, int _score, int _money, int _level);
};

}  // namespace zirh
