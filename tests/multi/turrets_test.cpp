// Turrets in a room: the owner's gun turns to another machine's tank, the other copies' guns
// point where the owner's points, and a carried turret set down is set down on every copy.
#include "multi/multi_fixture.h"

#include <cmath>

#include "ai/ally_turret.h"
#include "ai/enemy_turret.h"
#include "player/player_controller.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/rigidbody_2d.h"

namespace zirh::test {

using TurretsTest = MultiFixture;

TEST_F(TurretsTest, TheHostsGunTurnsToAGuestWhoSeesItTurn) {
  Machine& host = Host("Oda", "SampleScene");
  Machine& guest = Guest("Misafir");
  Step(3);
  host.room().LoadLevel("Defend");
  RunFor(1);
  // A turret of the host's in open ground, facing up.
  GameObject* spawned = host.room().Instantiate("Enemy Turret", {0, 36, 0}, 0);
  ASSERT_NE(spawned, nullptr);
  RunFor(0.5);
  EnemyTurret* owned = spawned->GetComponent<EnemyTurret>();
  EnemyTurret* copy = nullptr;
  for (EnemyTurret* t : guest.FindAll<EnemyTurret>())
    if (t->PV->ViewID() == owned->PV->ViewID()) copy = t;
  ASSERT_TRUE(owned && copy && owned->turret && copy->turret);
  const float start = copy->turret->rotation();
  // The guest drives up beside the turret, off its gun's line, and is seen.
  auto* tank = guest.Find<PlayerController>(guest.room().localActor());
  ASSERT_NE(tank, nullptr);
  tank->rb->SetPosition(owned->transform().position().xy() + Vec2{3, 2});
  RunFor(5);  // the gun has come round onto the tank
  auto gap = [](float a, float b) { return std::abs(std::remainder(a - b, 360.0f)); };
  EXPECT_GT(gap(owned->turret->rotation(), start), 20) << "the host's gun turned";
  EXPECT_LT(gap(copy->turret->rotation(), owned->turret->rotation()), 3) << "the guest's follows it";
}

TEST_F(TurretsTest, ACarriedTurretSetDownIsSolidOnEveryMachine) {
  Machine& host = Host("Oda", "SampleScene");
  Machine& guest = Guest("Misafir");
  Step(3);
  host.room().LoadLevel("Defend");
  RunFor(1);
  GameObject* spawned = guest.room().Instantiate("Auto-Turret", {4, 36, 0}, 0);
  ASSERT_NE(spawned, nullptr);
  RunFor(0.5);
  AllyTurret* owned = spawned->GetComponent<AllyTurret>();
  AllyTurret* copy = nullptr;
  for (AllyTurret* t : host.FindAll<AllyTurret>())
    if (t->PV && t->PV->ViewID() == owned->PV->ViewID()) copy = t;
  ASSERT_TRUE(owned && copy && copy->turretCollider && copy->rangeSprite);
  ASSERT_TRUE(copy->turretCollider->isTrigger) << "carried, tanks drive through it";
  owned->SetDown();
  RunFor(0.5);
  for (AllyTurret* t : {owned, copy}) {
    SCOPED_TRACE(t == owned ? "the owner's" : "the host's copy");
    EXPECT_FALSE(t->turretCollider->isTrigger);
    EXPECT_EQ(t->range, 5);
    EXPECT_EQ(t->rangeSprite->localScale(), Vec3(10, 10, 1));
  }
}

}  // namespace zirh::test
