// Spawn positions per map, the selection mapping, the spawn itself and the respawn countdown.
#include "player/player_manager.h"

#include <cmath>
#include <set>

#include "game/game_fixture.h"
#include "platform/widgets/text.h"
#include "player/player_controller.h"

namespace zirh::test {

// Checks the spawn table by calling the static SpawnPosition directly, with no world. The later
// tests load a map through GameFixture and judge the result from two sources: the recorded trace
// of spawn and rpc events, and the live PlayerManager found among the world's root objects. World
// time moves only through RunFor, so each test runs the world before it looks for what the map
// load made. Deaths come from calling Die on the manager itself, whose countdown then plays out in
// world time.
TEST(PlayerManagerSpawnTest, PositionsFollowEachMapsRow) {
  struct Case {
    std::string_view scene;
    bool enemy;
    // Both ends are inclusive, and equal ends pin an exact value: the Boss enemy must stand at x
    // 5, y 25.
    float xMin, xMax, yMin, yMax;
    bool whole;  // whole steps from the offsets
  } cases[] = {
      {"War", false, -27.5f, -18.5f, -18, -13, true},  {"War", true, 23, 25, 14, 16, true},
      {"BigWar", false, -1, 1, -1, 1, true},           {"Conqueror", true, -1, 1, 97, 99, true},
      {"Boss", false, -30, -22, -23.5f, -19, false},   {"Boss", true, 5, 5, 25, 25, false},
      {"Defend", true, -1, 1, 79, 81, true},           {"DefendBase", false, -1, 1, -1, 1, true},
      {"BaseDefense", false, 0, 0, 0, 0, true},        {"BaseDefense", true, -1, 1, 79, 81, true},
      {"Bushes", true, -5, 5, -5, 5, true},            {"SeaCastle", false, -10, 10, -10, 10, true},
  };
  // One generator runs through all the cases, so adding or reordering rows changes the draws of
  // the rows after them.
  Random random(11);
  for (auto& c : cases) {
    std::set<float> xs;
    for (int i = 0; i < 300; ++i) {
      Vec3 p = PlayerManager::SpawnPosition(c.scene, c.enemy, random, {});
      ASSERT_GE(p.x, c.xMin) << c.scene;
      ASSERT_LE(p.x, c.xMax) << c.scene;
      ASSERT_GE(p.y, c.yMin) << c.scene;
      ASSERT_LE(p.y, c.yMax) << c.scene;
      ASSERT_EQ(p.z, 0);
      if (c.whole) {
        // Steps count from xMin, not from zero, because War's row starts on a half: -25.5 is 2
        // whole steps from -27.5 and passes, while -25 fails.
        ASSERT_FLOAT_EQ(p.x - c.xMin, std::round(p.x - c.xMin)) << c.scene;
      }
      xs.insert(p.x);
    }
    if (c.scene == "War" && !c.enemy) {
      EXPECT_EQ(xs.size(), 10u);  // -27.5 to -18.5
    }
  }
  // A scene without a row gets the fallback position passed as the last argument.
  EXPECT_EQ(PlayerManager::SpawnPosition("Demo", false, random, {4, 5, 0}), Vec3(4, 5, 0));
}

struct PlayerSpawnTest : GameFixture {
  PlayerManager* Manager() {
    for (GameObject* o : world->RootObjects())
      if (auto* pm = o->GetComponent<PlayerManager>()) return pm;
    return nullptr;
  }
};

TEST_F(PlayerSpawnTest, MapLoadSpawnsManagerTankBotAndNametagInOrder) {
  Start("War", 1);
  world->RunFor(0.5);
  // Spawns and nametag calls share one list in trace order, so their order relative to each other
  // can be checked.
  std::vector<std::string> order;
  for (auto& e : trace)
    if (e["event"] == "spawn") order.push_back(e["template"]);
    else if (e["event"] == "rpc" && e["name"] == "RPC_ChangeNametag") order.push_back("nametag " + e["args"][0].get<std::string>());
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], "PlayerManager");
  EXPECT_EQ(order[1], "Tank-Blue");
  EXPECT_EQ(order[2], "nametag Oyuncu");  // the nametag goes out before the bot is spawned
  EXPECT_EQ(order[3], "Ally-Bot-Blue");
  auto tank = Spawns("Tank-Blue")[0]["position"];
  auto bot = Spawns("Ally-Bot-Blue")[0]["position"];
  // Beside the tank's left side, which faces up at its spawn, a little behind, far enough aside
  // that its bar clears the tank.
  EXPECT_FLOAT_EQ(bot[0].get<float>(), tank[0].get<float>() - 0.98f);
  // For example, a tank at (-20.5, -15) puts the bot at (-21.48, -15.15).
  EXPECT_FLOAT_EQ(bot[1].get<float>(), tank[1].get<float>() - 0.15f);
  EXPECT_GE(tank[0].get<float>(), -27.5f);
  EXPECT_LE(tank[1].get<float>(), -13);
  EXPECT_TRUE(gm()->inGame);
  ExpectNoErrors();
}

TEST_F(PlayerSpawnTest, AdvancedTankForcesNormalShellsAcrossRespawnsAndHasNoBot) {
  Start("War", 2, "Gelişmiş Tank", "Füze Mermi");
  world->RunFor(0.2);
  PlayerManager* pm = Manager();
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->tankName, "Tank-Op");
  // Start asked for "Füze Mermi", so this holds only if the manager overrode the choice.
  EXPECT_EQ(pm->selectedBullet, "Normal Mermi");
  EXPECT_TRUE(Spawns("Ally-Bot-Blue").empty());
  pm->Die(10);
  world->RunFor(10.1);
  EXPECT_EQ(Spawns("Tank-Op").size(), 2u);
  // Read through pm->controller again, because the respawn replaced the tank.
  EXPECT_EQ(pm->controller->GetComponent<PlayerController>()->defaultBullet, "Normal Mermi");
}

TEST_F(PlayerSpawnTest, RespawnCountsDownFromTenAndRespawnsOnTheLastNumber) {
  Start("War", 3);
  world->RunFor(0.2);
  PlayerManager* pm = Manager();
  Ref<GameObject> first = pm->controller;
  ASSERT_TRUE(first);
  pm->Die(10);
  EXPECT_TRUE(gm()->dieText->activeSelf());
  std::vector<std::string> shown;
  for (int second = 0; second < 10; ++second) {
    // Sampled before each second runs: the first reading, right after Die, is 10, and the tenth, 9
    // seconds later, is 1.
    shown.push_back(gm()->dieTextView->text);
    world->RunFor(1.0);
    if (second == 0) {
      EXPECT_FALSE(first);  // removed at the moment of death
    }
  }
  std::vector<std::string> expected;
  for (int n = 10; n >= 1; --n) expected.push_back("YOK EDİLDİN! (" + std::to_string(n) + ")");
  EXPECT_EQ(shown, expected);
  // Ten seconds land right on the respawn moment; the extra 0.05 steps past it.
  world->RunFor(0.05);
  EXPECT_FALSE(gm()->dieText->activeSelf());
  EXPECT_TRUE(pm->controller);
  EXPECT_EQ(Spawns("Tank-Blue").size(), 2u);
}

TEST_F(PlayerSpawnTest, SceneOutsideTheNineMapsSpawnsNoManager) {
  Start("SampleScene");
  world->RunFor(0.2);
  EXPECT_TRUE(Spawns("PlayerManager").empty());
}

}  // namespace zirh::test
