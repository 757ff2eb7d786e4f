// Killfeed rows: one shown per announcement on every machine, filled with names and the icon
// picked by name, stacked in order of arrival and gone after their time.
#include "match/killfeed.h"

#include "combat/projectile.h"
#include "game/game_fixture.h"
#include "multi/multi_fixture.h"
#include "platform/render/rect_transform.h"
#include "platform/widgets/image.h"
#include "platform/widgets/text.h"

namespace zirh::test {

std::vector<Killfeed*> RowsUnder(GameManager& gm) {
  std::vector<Killfeed*> rows;
  for (Transform* child : gm.killfeedContent->children())
    if (auto* row = child->gameObject().GetComponent<Killfeed>()) rows.push_back(row);
  return rows;
}

using KillfeedRoomTest = MultiFixture;

TEST_F(KillfeedRoomTest, EachMachineShowsOneFilledRowPerAnnouncement) {
  Machine& a = Host("Oda", "War");
  Machine& b = Guest("Misafir");
  Step(3);
  GameObject* shell = a.room().Instantiate("PlayerBullet", {0, 500, 0}, 0);  // far from everything
  Step(3);
  ASSERT_NE(b.Find<Projectile>(a.room().localActor()), nullptr);
  const std::string victim = "<color=#e74c3c>Düşman Tankı</color>";
  shell->GetComponent<Projectile>()->CreateKillfeed("Ev Sahibi", "Player Bullet", victim);
  Step(5);
  for (Machine* m : {&a, &b}) {
    auto shown = RowsUnder(*m->gm());
    ASSERT_EQ(shown.size(), 1u) << m->world->name();
    EXPECT_EQ(shown[0]->player1->text, "Ev Sahibi");
    EXPECT_EQ(shown[0]->player2->text, victim);
    EXPECT_EQ(shown[0]->icon->sprite.name, "IconPlayerBullet");
    // The other machine's row arrives here too, filled, but under no display.
    auto all = m->FindAll<Killfeed>();
    ASSERT_EQ(all.size(), 1u) << m->world->name();  // root objects only: the copy
    EXPECT_EQ(all[0]->player2->text, victim);
    EXPECT_EQ(all[0]->transform().parent(), nullptr);
  }
  RunFor(8.5);  // rows and their copies go together
  for (Machine* m : {&a, &b}) {
    EXPECT_TRUE(RowsUnder(*m->gm()).empty());
    EXPECT_TRUE(m->FindAll<Killfeed>().empty());
  }
}

TEST_F(GameFixture, IconIsPickedByExactNameAndTheLastMatchWins) {
  Start("War");
  world->RunFor(0.1);
  gm()->Icons.push_back({"Rocket", SpriteRef{"IconMine"}});  // a second entry of one name
  struct Case {
    std::string iconName, sprite;
  } cases[] = {
      {"Player Bullet", "IconPlayerBullet"}, {"Enemy Bullet", "IconEnemyBullet"}, {"Ally Bullet", "IconAllyBullet"},
      {"Drop", "IconDrop"},                  {"Mine", "IconMine"},                {"Rocket", "IconMine"},
      {"Bilinmeyen", "IconPlayerBullet"},    {"mine", "IconPlayerBullet"},  // unknown: the template's picture
  };
  for (auto& c : cases) {
    Killfeed* row = Killfeed::Announce(*world, "Oyuncu", c.iconName, "<color=#3ce75a>Müttefik Tank</color>");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->icon->sprite.name, c.sprite) << c.iconName;
    EXPECT_EQ(row->transform().parent(), gm()->killfeedContent.get());
    EXPECT_EQ(row->transform().localScale(), Vec3(1, 1, 1));
  }
  world->Frame(0.02f);
  auto rows = RowsUnder(*gm());
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i)  // in order of arrival, downwards
    EXPECT_FLOAT_EQ(rows[i]->GetComponent<RectTransform>()->anchoredPosition.y, -rows[i]->rowHeight * i);
  ExpectNoErrors();
}

}  // namespace zirh::test
