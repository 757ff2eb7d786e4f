// The player's tank set-up by kind, map and mode.
#include "player/player_controller.h"

#include "game/game_fixture.h"
#include "platform/render/camera.h"
#include "platform/widgets/text.h"
#include "player/player_manager.h"

namespace zirh::test {

struct PlayerControllerTest : GameFixture {
  PlayerController* Tank() {
    for (GameObject* o : world->RootObjects())
      if (auto* pc = o->GetComponent<PlayerController>()) return pc;
    return nullptr;
  }
};

TEST_F(PlayerControllerTest, OwnedTankStartsFullWithNametagCameraAndBot) {
  Start("War");
  world->RunFor(0.2);
  PlayerController* tank = Tank();
  ASSERT_NE(tank, nullptr);
  EXPECT_FLOAT_EQ(tank->currentHealth, tank->maxHealth);
  EXPECT_EQ(tank->currentAmmo, tank->magazineSize);
  EXPECT_EQ(tank->nametagText->text, "Oyuncu");
  EXPECT_TRUE(tank->playerCamera);
  EXPECT_EQ(tank->playerCamera->transform().parent(), nullptr);  // follows the tank by itself
  EXPECT_TRUE(tank->myBot);
  EXPECT_EQ(tank->botIndicatorTarget.get(), &tank->myBot->transform());
  EXPECT_TRUE(tank->playerManager);
  EXPECT_FALSE(gm()->mainCam->activeSelf());
  EXPECT_EQ(gm()->allyCount, 1);
}

TEST_F(PlayerControllerTest, AllyKindNamesItselfAndDoublesMoney) {
  Start("War", 1, "<color=#37D052>Müttefik Tank</color>");
  world->RunFor(0.2);
  EXPECT_EQ(Tank()->nametagText->text, "Müttefik Tank");
  EXPECT_EQ(gm()->moneyMultiplier, 2);
  EXPECT_FALSE(Tank()->myBot);
}

TEST_F(PlayerControllerTest, BushesMapHasNoBot) {
  Start("Bushes");
  world->RunFor(0.2);
  EXPECT_FALSE(Tank()->myBot);
  EXPECT_EQ(Tank()->canvasOffset, Vec3{});
}

TEST_F(PlayerControllerTest, OfflineMissileTankFiresShellsButKeepsTheMissileDropList) {
  Start("War", 1, "", "Füze Mermi");
  world->RunFor(0.2);
  PlayerController* tank = Tank();
  EXPECT_EQ(tank->defaultBullet, "Normal Mermi");
  EXPECT_EQ(tank->drops, (std::vector<std::string>{"Space Ship", "War Plane", "Auto Turret", "Penetrator"}));
  EXPECT_EQ(tank->dropCount, 4);
}

TEST_F(PlayerControllerTest, DropListsFollowKindAndMap) {
  Start("Boss", 1, "<color=#37D052>Müttefik Tank</color>");
  world->RunFor(0.2);
  EXPECT_EQ(Tank()->drops, std::vector<std::string>{"Auto Turret"});
  Start("BaseDefense");
  world->RunFor(0.2);
  EXPECT_EQ(Tank()->drops, std::vector<std::string>{"Auto Turret"});
}

TEST_F(PlayerControllerTest, BossKindAlwaysHasHundredHealth) {
  auto content = std::make_shared<Content>(*ProjectContent());
  content->AddTemplate("Tank-Boss", nlohmann::json::parse(
                                        R"({"template": "TankBase", "set": {"PlayerController": {"currentTank": "Boss", "maxHealth": 30}}})"));
  World w(content, 1, "boss");
  w.log().echo = false;
  RoomService::Of(w).SetOfflineMode(true);
  GameObject* tank = RoomService::Of(w).Instantiate("Tank-Boss", {}, 0);
  auto* pc = tank->GetComponent<PlayerController>();
  EXPECT_FLOAT_EQ(pc->maxHealth, 100);
  EXPECT_TRUE(pc->isDropVehicle);
  w.Frame(0.02f);
  EXPECT_FLOAT_EQ(pc->currentHealth, 100);
}

TEST_F(PlayerControllerTest, DeathTakesTankAndBotOffTheCountAndRespawns) {
  Start("War");
  world->RunFor(0.2);
  PlayerController* tank = Tank();
  int allies = gm()->allyCount;
  tank->TakeDamage(tank->maxHealth + 1);
  EXPECT_EQ(gm()->allyCount, allies - 2);
  world->RunFor(10.2);
  EXPECT_EQ(Spawns("Tank-Blue").size(), 2u);
}

}  // namespace zirh::test
