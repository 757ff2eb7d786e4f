// The enemy tank: its decision, driving, patrol and attacker route, mines, boss health, summons,
// bush messages, and death with the enemy count.
#include "ai/enemy_tank.h"

#include <cmath>
#include <set>

#include "ai/ai_fixture.h"
#include "combat/health_bar.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/widgets/slider.h"

namespace zirh::test {

using EnemyTankTest = AiFixture;

TEST_F(EnemyTankTest, DecisionAdvancesBacksOffOrStandsAndFires) {
  struct Case {
    const char* what;
    // The tank stands at the origin facing up, so this is also the offset to the target: (0, 8) is
    // straight ahead and (0, -4) straight behind.
    Vec2 target;
    bool turnOnly, attack, fallBack, fires;
  } cases[] = {
      {"beyond range: advance", {0, 8}, false, true, false, false},
      {"too close: back off", {0, 2}, false, false, true, false},
      {"between: stand and fire", {0, 4}, false, false, false, true},
      {"exactly at range: the flags stay and nothing is fired", {3, 4}, false, true, true, false},
      {"behind: turn only", {0, -4}, true, false, false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    Player(c.target);
    EnemyTank& tank = Enemy();
    // Setting both flags shows which cases write them. At (3, 4) the distance is exactly 5,
    // neither branch applies and both stay true; had they begun false, that could not be told from
    // being cleared.
    tank.isAttack = tank.isFallBack = true;  // what an earlier cycle may have left
    // One frame gives one decision, so a case that fires leaves exactly one bullet.
    world->Frame(0.02f);
    ASSERT_EQ(tank.targets.size(), 1u);
    EXPECT_EQ(tank.turnOnly, c.turnOnly);
    EXPECT_EQ(tank.isAttack, c.attack);
    EXPECT_EQ(tank.isFallBack, c.fallBack);
    EXPECT_EQ(Spawns("EnemyBullet").size(), c.fires ? 1u : 0u);
  }
}

TEST_F(EnemyTankTest, TurnsToATargetBesideItThenFires) {
  Start();
  Player({4, 0});
  EnemyTank& tank = Enemy();
  // The target is 90 degrees off the nose, so the first decision may only turn the tank.
  world->Frame(0.02f);
  EXPECT_TRUE(tank.turnOnly);
  EXPECT_TRUE(Spawns("EnemyBullet").empty());
  world->RunFor(3);
  // The direction is taken from where the tank is now, since it may have shifted while turning.
  EXPECT_LT(Angle(tank.transform().up().xy(), Vec2{4, 0} - tank.transform().position().xy()), 5);
  EXPECT_FALSE(Spawns("EnemyBullet").empty());
}

TEST_F(EnemyTankTest, AnAdvancingTankKeepsDrivingAfterItsTargetIsGone) {
  Start();
  GameObject& player = Player({0, 9});
  EnemyTank& tank = Enemy();
  world->Frame(0.02f);
  ASSERT_TRUE(tank.isAttack);
  world->Destroy(player);
  world->RunFor(2);
  EXPECT_TRUE(tank.targets.empty());
  EXPECT_TRUE(tank.isAttack);  // flags change only in a cycle that has a target
  EXPECT_GT(tank.rb->velocity().y, 1.5f);  // 2 units a second, less the step's damping
}

TEST_F(EnemyTankTest, SinglePatrolPointIsReachedAndPausedAtForEver) {
  Start();
  GameObject& point = Point({0, 3});
  EnemyTank& tank = Enemy();
  // The list is replaced before the first frame, so the tank never sets out for a point from its
  // template.
  tank.patrolPoints = {Ref<Transform>(&point.transform())};
  world->RunFor(3);
  EXPECT_TRUE(tank.isWaiting);
  EXPECT_LE(Distance(tank.transform().position(), point.transform().position()), tank.patrolStopDistance);
  // The tank was already waiting at 3 seconds, and the longest pause is 6.5, so that pause must
  // end within these 6.6. Waiting at the end therefore means a second pause at the same point.
  world->RunFor(6.6);  // the pause lasts 5.5 to 6.5 seconds; the next starts at once
  EXPECT_TRUE(tank.isWaiting);
  EXPECT_EQ(tank.i, 0);
  EXPECT_LE(Distance(tank.transform().position(), point.transform().position()), tank.patrolStopDistance);
}

TEST_F(EnemyTankTest, AttackerRouteEndsAtItsLastPointOrLoops) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "once");
    Start();
    EnemyTank& tank = Enemy();
    tank.isAttacker = true;
    tank.isAttackerLoop = loop;
    // The order here is the order of the route: up, right, then down to (4, 0).
    for (Vec2 at : {Vec2{0, 4}, Vec2{4, 4}, Vec2{4, 0}}) tank.targetPoints.emplace_back(&Point(at).transform());
    std::vector<int> visited;  // the route index each time it changes
    // 40 seconds of game time, at 50 frames a second.
    for (int frame = 0; frame < 40 * 50; ++frame) {
      world->Frame(0.02f);
      // Only changes are stored, so the list shows the order of the route and not how long each
      // leg took.
      if (visited.empty() || visited.back() != tank.point) visited.push_back(tank.point);
    }
    if (!loop) {
      // The index ends at 3, one past the last of the three points, which marks the route as
      // finished.
      EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3}));
      EXPECT_LE(Distance(tank.transform().position().xy(), {4, 0}), 1.5f);
    } else {
      // Fatal, because the next line reads five entries. How many follow depends on driving time,
      // so only the first five are compared: the index goes from 2 back to 0 and does not reach 3.
      ASSERT_GE(visited.size(), 5u);
      EXPECT_EQ(std::vector<int>(visited.begin(), visited.begin() + 5), (std::vector<int>{0, 1, 2, 0, 1}));
    }
  }
}

TEST_F(EnemyTankTest, LaysOneMineAfterItsTimeAndSpread) {
  Start();
  EnemyTank& layer = Enemy({2, 2});
  layer.canPlaceMine = true;
  layer.placeMineTime = 3;
  layer.placeMineSpread = 2;  // 1 to 4 seconds
  Enemy({-2, -2});            // one that lays none
  // Just short of the earliest moment, 1 second.
  world->RunFor(0.95);
  EXPECT_TRUE(Spawns("Mine").empty());
  // Now 5.05 seconds in, past the latest moment of 4, so the mine must be there whichever delay
  // was drawn.
  world->RunFor(4.1);
  ASSERT_EQ(Spawns("Mine").size(), 1u);
  EXPECT_EQ(Spawns("Mine")[0]["position"][0].get<float>(), layer.transform().position().x);
  world->RunFor(20);
  EXPECT_EQ(Spawns("Mine").size(), 1u);
}

TEST_F(EnemyTankTest, BossHealthReplacesMaxHealth) {
  // An ordinary enemy is tried as well as the boss, as the value must work whatever the template.
  for (const char* templateName : {"Boss Enemy", "Lvl 1 Enemy"}) {
    SCOPED_TRACE(templateName);
    Start();
    EnemyTank& tank = Enemy({}, templateName);
    // Set before the first frame, in which the tank takes it over as its maximum and current
    // health and passes both to the bar.
    tank.bossHealth = 20;
    world->Frame(0.02f);
    EXPECT_FLOAT_EQ(tank.maxHealth, 20);
    EXPECT_FLOAT_EQ(tank.currentHealth, 20);
    EXPECT_FLOAT_EQ(tank.healthBar->slider->maxValue, 20);
    EXPECT_FLOAT_EQ(tank.healthBar->slider->value, 20);
  }
}

TEST_F(EnemyTankTest, SummonerBringsBossShellTanksThatCountThemselves) {
  Start("SampleScene");
  EnemyTank& boss = Enemy({}, "Boss Enemy");
  boss.summonDelay = 2;
  EnemyTank& empty = Enemy({-20, 0}, "Boss Enemy");
  empty.summonDelay = 2;
  empty.spawnPoints.clear();  // summons nothing
  // With a delay of 2 seconds there is time for two summons, at about 2 and 4 seconds.
  world->RunFor(4.1);
  auto summoned = Spawns("Lvl 1 Enemy");
  ASSERT_EQ(summoned.size(), 2u);
  // Two bosses and two summoned tanks; the count would stay at 2 if the new ones did not add
  // themselves.
  EXPECT_EQ(gm()->enemyCount, 4);
  for (auto& s : summoned) {
    auto* tank = RoomService::Of(*world).Find(s["view"].get<int>())->GetComponent<EnemyTank>();
    EXPECT_EQ(tank->defaultBullet, AiBulletType::Boss);
    // The place comes from the spawn record, because the tank itself may have driven off since.
    Vec2 at{s["position"][0].get<float>(), s["position"][1].get<float>()};
    bool atASpawnPoint = false;
    for (auto& p : boss.spawnPoints) atASpawnPoint |= Distance(at, p->position().xy()) < 0.01f;
    EXPECT_TRUE(atASpawnPoint);
  }
}

TEST_F(EnemyTankTest, BushMessagesHideHeadlightsAndCanvasAndTheLastOneDecides) {
  Start();
  Bush({0, 0.2f});
  EnemyTank& tank = Enemy();
  GameObject& lights = world->CreateObject("Headlights", &tank.transform());
  tank.headlightParent = Ref<GameObject>(&lights);
  world->Frame(0.02f);
  EXPECT_EQ(Calls("RPC_Offset"), 1);
  EXPECT_EQ(tank.canvasOffset, Vec3{});
  EXPECT_FALSE(lights.activeSelf());
  world->RunFor(0.1);
  EXPECT_LT(Distance(tank.canvas->position(), tank.transform().position()), 1e-4f);  // the bar at the centre

  Bush({3, 0});  // a second bush in sight: two messages a cycle, in query order
  // Clearing the trace leaves out the message from the first part, so what follows is from the new
  // cycle alone.
  trace.clear();
  world->RunFor(0.5);
  std::vector<std::string> sent;
  for (auto& e : trace)
    if (e["event"] == "rpc" && e["name"] == "RPC_Offset") sent.push_back(e["args"][0]);
  ASSERT_EQ(sent.size(), 2u);
  // One bush hides the tank and the other reports it outside, so the two messages must differ.
  EXPECT_NE(sent[0], sent[1]);
  // Which bush is reported last is not fixed, so the expected state is worked out from the last
  // message: LeftBush turns the lights on and restores the offset, and the other hides both.
  EXPECT_EQ(lights.activeSelf(), sent.back() == "LeftBush");
  EXPECT_EQ(tank.canvasOffset, sent.back() == "LeftBush" ? tank.canvasOffset_ : Vec3{});
}

TEST_F(EnemyTankTest, CanvasStandsUprightAtItsOffsetWhateverMovedLast) {
  Start();
  EnemyTank& tank = Enemy();
  world->Frame(0.02f);
  auto expectPlaced = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_LT(Distance(tank.canvas->position(), tank.transform().position() + tank.canvasOffset), 1e-4f);
    // The remainder folds whole turns away, so 359.9995 degrees reads as -0.0005 and still counts
    // as upright.
    EXPECT_NEAR(std::remainder(tank.canvas->rotation(), 360.0f), 0, 1e-3f);
  };
  world->Frame(0.02f);
  expectPlaced("the tank at rest");
  tank.transform().SetPositionAndRotation({3, -2, 0}, 70);
  world->Frame(0.02f);
  expectPlaced("the tank moved and turned");
  // The tank does not move here, so placing the canvas only when its tank moves would fail.
  tank.canvas->SetPositionAndRotation({10, 10, 0}, 30);
  world->Frame(0.02f);
  expectPlaced("the canvas moved while the tank stood");
  tank.canvasOffset = {0.5f, 2, 0};
  world->Frame(0.02f);
  expectPlaced("a new offset while both stood");
}

TEST_F(EnemyTankTest, OwnerDiesOnceLeavingAWreckAndAHealthPickUp) {
  Start("SampleScene");
  EnemyTank& tank = Enemy({3, 1});
  world->Frame(0.02f);
  EXPECT_EQ(gm()->enemyCount, 1);
  // This reference turns false once the object is destroyed, so it can be tested at the end, when
  // using tank would be invalid.
  Ref<GameObject> alive(&tank.gameObject());
  tank.TakeDamage(3);
  EXPECT_FLOAT_EQ(tank.currentHealth, 1);
  EXPECT_FLOAT_EQ(tank.healthBar->slider->value, 1);
  // The health goes from 1 to -4; had the second hit also counted, it would be -9, with a second
  // wreck and pick-up.
  tank.TakeDamage(5);  // two killing hits in one frame
  tank.TakeDamage(5);
  // No frame has run since the hits, so the tank must leave the count during the damage call and
  // not when its object goes.
  EXPECT_EQ(gm()->enemyCount, 0);
  EXPECT_FLOAT_EQ(tank.currentHealth, -4);  // the owner ignored the second
  ASSERT_EQ(Spawns("ExplosionMark").size(), 1u);
  ASSERT_EQ(Spawns("Health").size(), 1u);
  EXPECT_EQ(Spawns("Health")[0]["position"][0].get<float>(), 3);
  world->Frame(0.02f);
  EXPECT_FALSE(alive);
}

}  // namespace zirh::test
