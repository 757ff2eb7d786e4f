// The autopilot on a map, in process: a hurt tank makes for repairs first, and on the
// base-defence map it fetches a drop and sets its turret down before the base.
#include "player/autopilot.h"

#include "ai/ally_turret.h"
#include "game/game_fixture.h"
#include "player/gamepad.h"
#include "player/player_controller.h"

namespace zirh::test {

struct AutopilotTest : GameFixture {
  PlayerController* tank = nullptr;
  void Play(const std::string& scene) {
    world = nullptr;
    Start();
    world->Service<AutopilotSetting>().enabled = true;
    world->LoadSceneNow(scene);
    world->RunFor(0.5);
    for (GameObject* o : world->RootObjects())
      if (auto* c = o->GetComponent<PlayerController>()) tank = c;
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(tank->GetComponent<Autopilot>(), nullptr) << "the setting puts the autopilot on the player's tank";
  }
  // The tags of the goals it chose, in order.
  std::vector<std::string> Goals() const {
    std::vector<std::string> out;
    for (auto& e : trace)
      if (e["event"] == "autopilot") out.push_back(e["tag"]);
    return out;
  }
};

TEST_F(AutopilotTest, TheMatchsRootGoingFirstLeavesItIdleNotOnAFreedPad) {
  // Leaving a match destroys the persistent root with the pad a frame before the map's tank.
  Play("Boss");
  world->Destroy(world->Find("DontDestroy"));
  world->RunFor(0.1);
  EXPECT_EQ(Gamepad::Instance(*world), nullptr);
  EXPECT_NE(tank->GetComponent<Autopilot>(), nullptr) << "the tank stays, idle, until the map goes";
}

TEST_F(AutopilotTest, AHurtTankMakesForRepairsBeforeTheEnemy) {
  Play("War");
  tank->TakeDamage(tank->maxHealth * 0.7f);
  trace.clear();
  world->RunFor(1);
  const auto goals = Goals();
  ASSERT_FALSE(goals.empty());
  EXPECT_TRUE(goals.front() == "Land/Repair" || goals.front() == "Health") << goals.front();
}

TEST_F(AutopilotTest, OnBaseDefenseItSetsADropsTurretDownBeforeTheBase) {
  Play("BaseDefense");
  RoomService::Of(*world).Instantiate("Drop", {-6, 12, 0}, 0);
  bool setDown = false;
  for (int k = 0; k < 60 && !setDown; ++k) {
    world->RunFor(1);
    for (auto& e : trace) setDown = setDown || e["event"] == "turret set down";
  }
  ASSERT_TRUE(setDown);
  ASSERT_TRUE(tank->drop && tank->drop->GetComponent<AllyTurret>());
  const Vec2 base = gm()->allyBase->transform().position().xy();
  EXPECT_LT(Distance(tank->drop->transform().position().xy(), base), 9) << "the turret stands before the base";
}

}  // namespace zirh::test
