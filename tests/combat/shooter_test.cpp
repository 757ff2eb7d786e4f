// The munition factory: spawn at the fire point, damage and owner, the rocket rule, the launch, and
// target lists shared with munitions in flight.
#include "combat/shooter.h"

#include "combat/homing_missile.h"
#include "combat/projectile.h"
#include "combat/rocket.h"
#include "game/game_fixture.h"
#include "platform/physics/rigidbody_2d.h"

namespace zirh::test {

// Fires munitions from a unit placed off the origin and turned by 30 degrees, then reads back what
// was spawned. The fire point is a child of the unit, so it moves and turns with it, and a
// munition left at the origin or unrotated would fail. Only the velocity check steps the world;
// the others read the object as it was returned.
struct ShooterTest : GameFixture {
  Shooter* shooter = nullptr;
  Transform* point = nullptr;
  void SetUp() override {
    Start();
    GameObject& unit = world->CreateObject("Unit");
    unit.tag = "Ally/Tank";
    shooter = &unit.AddComponent<Shooter>();
    point = &world->CreateObject("FirePoint", &unit.transform()).transform();
    unit.transform().SetPosition({2, 3, 0});
    unit.transform().SetRotation(30);
    point->SetLocalPosition({0, 1, 0});
  }
};

TEST_F(ShooterTest, ShellWithoutSpreadFliesAlongTheFirePoint) {
  GameObject* shell = shooter->Shoot("PlayerBullet", *point, 2.5f, 600, 0, &shooter->transform());
  ASSERT_NE(shell, nullptr);
  EXPECT_NEAR(shell->transform().rotation(), 30, 1e-4);
  EXPECT_NEAR(Distance(shell->transform().position(), point->position()), 0, 1e-4);
  auto* bullet = shell->GetComponent<Bullet>();
  EXPECT_FLOAT_EQ(bullet->damage, 2.5f);
  EXPECT_EQ(bullet->ownerTag, "Ally/Tank");
  EXPECT_EQ(bullet->owner.get(), &shooter->transform());
  world->Frame(0.02f);
  Vec2 v = shell->GetComponent<Rigidbody2D>()->velocity();
  Vec3 up = point->up();
  EXPECT_GT(v.Length(), 1);
  EXPECT_NEAR(Angle(v, up.xy()), 0, 0.5);
}

TEST_F(ShooterTest, DamageZeroFiresARocketOfDamageThree) {
  GameObject* rocket = shooter->Shoot("AllyRocket", *point, 0, 400, 5, &shooter->transform());
  ASSERT_NE(rocket, nullptr);
  EXPECT_FLOAT_EQ(rocket->GetComponent<Rocket>()->damage, 3);
}

TEST_F(ShooterTest, SpreadStaysWithinItsAngle) {
  for (int i = 0; i < 20; ++i) {
    GameObject* shell = shooter->Shoot("PlayerBullet", *point, 1, 600, 4, &shooter->transform());
    // Folds the difference into -180 to 180, so a full turn does not count as spread: a rotation
    // of 386 differs from 30 by 356, which becomes -4.
    float off = std::remainder(shell->transform().rotation() - 30.0f, 360.0f);
    EXPECT_LE(std::abs(off), 4.0001f);
  }
}

TEST_F(ShooterTest, MissilesShareTheShootersTargetList) {
  TagList tags = MakeTagList({"Enemy/Tank"});
  GameObject* m = shooter->Missile("PlayerMissile", *point, 2, 300, 20000, tags, 5, &shooter->transform());
  auto* missile = m->GetComponent<Missile>();
  // Added after the launch: a missile holding its own copy would still count one tag.
  tags->push_back("Enemy/Turret");
  EXPECT_EQ(missile->targetTags->size(), 2u);
  EXPECT_FLOAT_EQ(missile->rotateSpeed, 20000);
}

TEST_F(ShooterTest, ATemplateWithoutTheComponentIsReported) {
  GameObject* wrong = shooter->Shoot("Health", *point, 1, 600, 0, &shooter->transform());
  // The spawned object is still returned, so a non-null result does not mean that a bullet was set
  // up.
  EXPECT_NE(wrong, nullptr);
  EXPECT_TRUE(world->log().Contains("has no Bullet component", LogLevel::Error));
}

}  // namespace zirh::test
