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

// A host and a guest on Defend.
struct TurretsTest : MultiFixture {
  Machine* host = nullptr;
  Machine* guest = nullptr;
  void SetUp() override {
    host = &Host("Oda", "SampleScene");
    guest = &Guest("Misafir");
    Step(3);
    host->room().LoadLevel("Defend");
    RunFor(1);
  }
  // A turret spawned over the room by `owner` in open ground, and its copy on `other`.
  template <class T> std::pair<T*, T*> Spawned(Machine& owner, const char* name, Vec3 at, Machine& other) {
    GameObject* spawned = owner.room().Instantiate(name, at, 0);
    RunFor(0.5);
    T* owned = spawned ? spawned->GetComponent<T>() : nullptr;
    return {owned, owned ? other.CopyOf(*owned) : nullptr};
  }
};

TEST_F(TurretsTest, TheHostsGunTurnsToAGuestWhoSeesItTurn) {
  auto [owned, copy] = Spawned<EnemyTurret>(*host, "Enemy Turret", {0, 36, 0}, *guest);  // facing up
  ASSERT_TRUE(owned && copy && owned->turret && copy->turret);
  const float start = copy->turret->rotation();
  // The guest drives up beside the turret, off its gun's line, and is seen.
  auto* tank = guest->Find<PlayerController>(guest->room().localActor());
  ASSERT_NE(tank, nullptr);
  tank->rb->SetPosition(owned->transform().position().xy() + Vec2{3, 2});
  RunFor(5);  // the gun has come round onto the tank
  auto gap = [](float a, float b) { return std::abs(std::remainder(a - b, 360.0f)); };
  EXPECT_GT(gap(owned->turret->rotation(), start), 20) << "the host's gun turned";
  EXPECT_LT(gap(copy->turret->rotation(), owned->turret->rotation()), 3) << "the guest's follows it";
}

TEST_F(TurretsTest, ACarriedTurretSetDownIsSolidOnEveryMachine) {
  auto [owned, copy] = Spawned<AllyTurret>(*guest, "Auto-Turret", {4, 36, 0}, *host);
  ASSERT_TRUE(owned && copy && copy->turretCollider && copy->rangeSprite);
  ASSERT_TRUE(copy->turretCollider->isTrigger) << "carried, tanks drive through it";
  copy->SetDown();  // only its owner's machine may
  RunFor(0.5);
  EXPECT_TRUE(owned->turretCollider->isTrigger && copy->turretCollider->isTrigger) << "another machine cannot set it down";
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
