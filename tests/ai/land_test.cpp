// The repair land's shared counter and the ally tank's repair sensor on it.
#include "ai/land.h"

#include "ai/ai_fixture.h"
#include "ai/ally_tank.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/widgets/text.h"

namespace zirh::test {

struct LandTest : AiFixture {
  GameManager* manager = nullptr;
  Land* land = nullptr;
  World& Start(float effectCount = 100) {
    AiFixture::Start();
    manager = &AddManager();
    GameObject* o = RoomService::Of(*world).Instantiate("RepairLand", {}, 0);
    land = o->GetComponent<Land>();
    land->effectCount = effectCount;
    return *world;
  }
  AllyTank& Ally(Vec2 at, float health) {
    GameObject* o = RoomService::Of(*world).Instantiate("Ally Tank", Vec3(at), 0);
    auto& tank = *o->GetComponent<AllyTank>();
    tank.patrolPoints.clear();  // stands where it is put
    world->Frame(0.02f);
    tank.currentHealth = health;
    return tank;
  }
};

TEST_F(LandTest, LandRegistersItselfAndShowsItsCount) {
  Start(42.7f);
  world->Frame(0.02f);
  EXPECT_EQ(manager->repairLand.get(), land);
  EXPECT_EQ(land->effectCountText->text, "42");
  land->DecreaseCount(43);
  EXPECT_EQ(land->effectCountText->text, "0");  // toward zero, just below 0
  land->DecreaseCount(1);
  EXPECT_EQ(land->effectCountText->text, "-1");
}

TEST_F(LandTest, TwoDamagedTanksRepairAtTheSumOfTheirRatesAndAFullOneUsesNothing) {
  Start();
  AllyTank& a = Ally({0.5f, 0}, 2);
  AllyTank& b = Ally({-0.5f, 0}, 2);
  AllyTank& full = Ally({0, 0.8f}, 5);
  world->RunFor(2);
  EXPECT_NEAR(a.currentHealth, 2 + 2 * a.healthMultiplier, 0.03);
  EXPECT_NEAR(b.currentHealth, 2 + 2 * b.healthMultiplier, 0.03);
  EXPECT_FLOAT_EQ(full.currentHealth, full.maxHealth);
  EXPECT_NEAR(land->effectCount, 100 - 2 * (a.healthMultiplier + b.healthMultiplier), 0.05);
}

TEST_F(LandTest, ALastBitOfCounterAllowsOneMoreStepThenNone) {
  Start(0.001f);
  AllyTank& a = Ally({0, 0}, 2);
  world->RunFor(1);
  EXPECT_LT(land->effectCount, 0);
  EXPECT_NEAR(a.currentHealth, 2 + 0.02f * a.healthMultiplier, 1e-4);
  EXPECT_EQ(land->effectCountText->text, "0");
}

// A tank whose body carries two colliders (a hull and a trigger, as the player's tank has) is
// reported once for each: it still repairs once a step.
TEST_F(LandTest, ATankWithTwoCollidersOnTheLandRepairsOnceAStep) {
  Start();
  AllyTank& a = Ally({0, 0}, 2);
  auto& second = a.gameObject().AddComponent<CircleCollider2D>();
  second.SetRadius(0.5f);
  world->Frame(0.02f);
  const float health = a.currentHealth, count = land->effectCount;
  world->RunFor(2);
  EXPECT_NEAR(a.currentHealth - health, 2 * a.healthMultiplier, 0.03);
  EXPECT_NEAR(count - land->effectCount, 2 * a.healthMultiplier, 0.03);
}

}  // namespace zirh::test
