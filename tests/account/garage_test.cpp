// The garage of the real menu scene: what each page lets the player select, the fixed bullet of
// the special tanks, paging, the stats text, the offline pages, and which choice is stored.
#include "account/garage.h"

#include "account/account_manager.h"
#include "game/game_fixture.h"
#include "match/room_manager.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/text.h"

namespace zirh::test {

namespace garage_test {

struct GarageTest : ::testing::Test {
  std::unique_ptr<World> world;
  Garage* garage = nullptr;
  AccountManager* account = nullptr;

  // The menu scene, online (offline: the offline entry's trimming), owning exactly `tanks` and `bullets`.
  void Open(bool offline, std::set<std::string> tanks, std::set<std::string> bullets = {"player"}) {
    world = std::make_unique<World>(ProjectContent(), 1, "machine");
    world->log().echo = false;
    if (offline) RoomService::Of(*world).SetOfflineMode(true);
    world->LoadSceneNow("SampleScene");
    world->Frame(0.02f);
    garage = Garage::Instance(*world);
    account = AccountManager::Instance(*world);
    ASSERT_TRUE(garage && account);
    account->myTanks = std::move(tanks);
    account->myBullets = std::move(bullets);
    if (offline) garage->RemoveOnlinePages();
  }
  std::string Label() { return garage->selectTankButtonText->text; }
  bool Pressable() { return garage->selectTankButton->interactable; }
  RoomManager& Router() { return *RoomManager::Instance(*world); }
  void Show(int tankPage, int bulletPage) {
    garage->currentBullet = bulletPage;
    garage->SETPAGE(tankPage);
  }
};

TEST_F(GarageTest, EachPageSaysWhatIsLockedAndOnlyAPlayableChoiceIsStored) {
  Open(false, {"red", "dshooter"}, {"player", "ally"});
  ASSERT_EQ(garage->tanks.size(), 7u);
  ASSERT_EQ(garage->bullets.size(), 4u);
  ASSERT_EQ(garage->firstText, "Seç");
  struct Case {
    int tank, bullet;
    const char* label;
    int shownBullet;
  } cases[] = {
      {2, 0, "Seç", 0},               // owned tank, standard shell
      {0, 0, "Tank Kilitli", 0},      // a basic tank not bought
      {2, 2, "Mermi Kilitli", 2},     // missiles not bought
      {3, 2, "Seçimler Kilitli", 2},  // neither
      {2, 1, "Seç", 1},               // the bought ally bullet
      {5, 3, "Tank Kilitli", 1},  // the ally tank fires the (bought) ally bullet, whatever was shown
      {4, 0, "Seç", 3},               // an owned dshooter fires its penetrator, owned or not
      {6, 2, "Seçimler Kilitli", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tank * 10 + c.bullet);
    Show(c.tank, c.bullet);
    EXPECT_EQ(Label(), c.label);
    EXPECT_EQ(Pressable(), std::string(c.label) == "Seç");
    EXPECT_EQ(garage->currentBullet, c.shownBullet);
    EXPECT_EQ(garage->tankNameText->text, garage->tanks[c.tank].name);
    EXPECT_EQ(garage->bulletNameText->text, garage->bullets[c.shownBullet].name);
    const bool fixed = c.tank >= 4;
    EXPECT_EQ(garage->selectBulletLeftButton->interactable, !fixed);
  }
  // The last playable page shown was the dshooter with its penetrator: locked pages after it
  // never replace that choice.
  EXPECT_EQ(Router().currentTank, "<color=#429fde>Çift Atış</color>");
  EXPECT_EQ(Router().currentBullet, "Delici Mermi");
  Show(2, 1);
  EXPECT_EQ(Router().currentTank, "<color=#e74d3c>Güçlü Tank</color>");
  EXPECT_EQ(Router().currentBullet, "Müttefik Mermisi");
}

TEST_F(GarageTest, ArrowsWrapAndEachPageShowsItsOwnTank) {
  Open(false, {"blue"});
  garage->BUTTON_LEFTARROW();
  EXPECT_EQ(garage->currentTank, 6);
  EXPECT_EQ(garage->tankImage->sprite.name, "TankOp");
  garage->BUTTON_RIGHTARROW();
  EXPECT_EQ(garage->currentTank, 0);
  EXPECT_EQ(garage->tankImage->sprite.name, "TankBlue");
  // The Op page forced its penetrator (page 3); the bullet page stays there after it.
  EXPECT_EQ(garage->currentBullet, 3);
  garage->BULLETBUTTON_LEFTARROW();
  EXPECT_EQ(garage->bulletImage->sprite.name, "HomingMissile");
  garage->BULLETBUTTON_RIGHTARROW();
  garage->BULLETBUTTON_RIGHTARROW();
  EXPECT_EQ(garage->currentBullet, 0);
  EXPECT_EQ(garage->bulletImage->sprite.name, "ShellPlayer");
  EXPECT_EQ(garage->tankStatsText->text,
            "Hasar: 1\nMermi hızı: 600\nİsabetlilik: Orta\nŞarjör boyutu: 5\nŞarjör değiştirme: 2 sn\nAtış hızı: "
            "3/sn\nCan: 10");
  Garage::Tank tank;
  tank.damage = 1.5f;
  tank.bulletSpeed = 650;
  tank.health = 10;
  EXPECT_EQ(Garage::StatsText(tank).rfind("Hasar: 1.5\nMermi hızı: 650\n", 0), 0u);
}

TEST_F(GarageTest, OfflineOffersTheFourBasicTanksAllSelectableWithTheStandardShell) {
  Open(true, {});
  ASSERT_EQ(garage->tanks.size(), 4u);
  ASSERT_EQ(garage->bullets.size(), 1u);
  for (int page = 0; page < 4; ++page) {
    garage->BUTTON_RIGHTARROW();
    EXPECT_TRUE(garage->tankSuitable);
    EXPECT_EQ(garage->tankNameTextOffline->text, garage->tanks[garage->currentTank].name);
    EXPECT_EQ(Router().currentTank, garage->tanks[garage->currentTank].name);
  }
  EXPECT_EQ(garage->currentTank, 0);
  garage->UpdateBulletGarage();
  EXPECT_EQ(Router().currentBullet, "Normal Mermi");
}

}  // namespace garage_test

}  // namespace zirh::test
