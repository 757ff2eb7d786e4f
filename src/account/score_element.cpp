// Filling a scoreboard row.
#include "account/score_element.h"

#include "account/level_table.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/image.h"
#include "platform/widgets/text.h"

namespace zirh {

// Fills one scoreboard row from values the caller has already worked out. Describe binds the
// labels and the badge image by name, and NewScoreElement writes into those that are set, so one
// class serves row templates with different columns.
void ScoreElement::Describe(TypeBuilder<ScoreElement>& t) {
  t.Field("usernameText", &ScoreElement::usernameText)
      .Field("killsText", &ScoreElement::killsText)
      .Field("deathsText", &ScoreElement::deathsText)
      .Field("scoreText", &ScoreElement::scoreText)
      .Field("moneyText", &ScoreElement::moneyText)
      .Field("levelText", &ScoreElement::levelText)
      .Field("rankSprite", &ScoreElement::rankSprite);
}
ZIRH_REGISTER_COMPONENT(ScoreElement, Component)

void ScoreElement::NewScoreElement(const std::string& _username, int _kills, int _deaths, int _score, int _money,
                                   int _level) {
  if (usernameText) usernameText->text = _username;
  if (killsText) killsText->text = std::to_string(_kills);
  if (deathsText) deathsText->text = std::to_string(_deaths);
  if (scoreText) scoreText->text = std::to_string(_score);
  if (moneyText) moneyText->text = std::to_string(_money);
  if (levelText) levelText->text = std::to_string(_level);
  // _level is a level, not experience: it picks the badge's entry in the table, so the badge and
  // the number above agree.
  if (rankSprite) rankSprite->sprite = LevelTable::Badge(world(), _level);
}

}  // namespace zirh
