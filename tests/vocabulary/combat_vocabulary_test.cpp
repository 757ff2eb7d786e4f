// The selection-name table, drop-time indices and shot templates.
#include "vocabulary/combat_vocabulary.h"

#include <gtest/gtest.h>

namespace zirh {

// Checks the lookups that turn names into game data: a selection into a tank template and an
// optional forced bullet, a drop kind into its time index, and a bullet or tank into its template.
// Selections are matched on the full text, colour tag included, and unmatched ones fall back to
// Tank-Blue.
TEST(CombatVocabularyTest, SelectionNamesMapToTemplatesAndForcedBullets) {
  struct Case {
    std::string_view selection, tank, forced;
  } cases[] = {
      {"<color=#429fde>Dengeli Tank</color>", "Tank-Blue", ""},
      {"<color=#2ecc70>Taramalı Tank</color>", "Tank-Green", ""},
      {"<color=#e74d3c>Güçlü Tank</color>", "Tank-Red", ""},
      {"<color=#e74c3c>Güçlü Tank</color>", "Tank-Blue", ""},  // the killfeed's spelling is not a selection
      {"<color=#f4e2b5>Hızlı Tank</color>", "Tank-White", ""},
      {"Gelişmiş Tank", "Tank-Op", "Normal Mermi"},
      {"Tank-Op", "Tank-Op", "Normal Mermi"},
      {"Enemy-Tank", "Enemy-Tank", "Normal Mermi"},
      {"<color=#37D052>Müttefik Tank</color>", "Tank-Ally", "Müttefik Mermisi"},
      {"<color=#429fde>Çift Atış</color>", "Tank-DShooter", "Delici Mermi"},
      {"Düşman Tankı", "Tank-Blue", ""},
      {"", "Tank-Blue", ""},
  };
  for (auto& c : cases) {
    TankSelection s = SelectTank(c.selection);
    EXPECT_EQ(s.templateName, c.tank) << c.selection;
    // An absent forced bullet is read as "", which is how the table writes it.
    EXPECT_EQ(s.forcedBullet.value_or(""), c.forced) << c.selection;
  }
}

TEST(CombatVocabularyTest, DropTimesAreFoundByKindNotByListPosition) {
  EXPECT_EQ(DropKinds::TimeIndex("Space Ship"), 0);
  EXPECT_EQ(DropKinds::TimeIndex("Penetrator"), 4);
  // An unknown kind gives -1, which must be ruled out before indexing DefaultTimes.
  EXPECT_EQ(DropKinds::TimeIndex("Bomb"), -1);
  EXPECT_EQ(DropKinds::DefaultTimes[DropKinds::TimeIndex("War Plane")], 15);
}

TEST(CombatVocabularyTest, BulletKindsFireTheirShots) {
  EXPECT_EQ(ShotTemplateFor("Normal Mermi"), "PlayerBullet");
  EXPECT_EQ(ShotTemplateFor("Müttefik Mermisi"), "AllyBullet");
  EXPECT_EQ(ShotTemplateFor("Füze Mermi"), "PlayerMissile");
  EXPECT_EQ(ShotTemplateFor("Delici Mermi"), "Penetrator");
  EXPECT_EQ(BotTemplateFor(Tank::White), "Ally-Bot-White");
  // Op has no bot template, and the lookup says so with an empty name.
  EXPECT_EQ(BotTemplateFor(Tank::Op), "");
}

}  // namespace zirh
