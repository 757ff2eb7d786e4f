// The turrets: scanning over their range, turning the gun while something stays in the range
// trigger, firing within fov, counts (the boss-shell exclusion), and the remains they leave.
#include "ai/turret.h"

#include "ai/ai_fixture.h"
#include "ai/ally_turret.h"
#include "ai/enemy_turret.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/rigidbody_2d.h"

namespace zirh::test {

struct TurretTest : AiFixture {
  GameManager* manager = nullptr;
  World& Start() {
    AiFixture::Start();
    manager = &AddManager();
    return *world;
  }
  Turret& Place(const std::string& templateName, Vec2 at = {}) {
    GameObject* o = RoomService::Of(*world).Instantiate(templateName, Vec3(at), 0);
    EXPECT_NE(o, nullptr) << templateName;
    return *o->GetComponent<Turret>();
  }
  // A target that moves, so the turret's range trigger sees it.
  GameObject& Moving(Vec2 at, const std::string& tag, const std::string& layer) {
    GameObject& o = Thing(at, tag, layer);
    o.AddComponent<Rigidbody2D>().linearDrag = 10;
    return o;
  }
};

TEST_F(TurretTest, TurnsItsGunToATargetBesideItAndFiresOnceItPointsWithinFov) {
  Start();
  Moving({4, 0}, "Player", "Player");
  Turret& turret = Place("Enemy Turret");
  world->Frame(0.02f);
  ASSERT_EQ(turret.targets.size(), 1u);
  EXPECT_TRUE(turret.rangeTrigger->enabled());
  EXPECT_TRUE(Spawns("EnemyBullet").empty());  // 90 degrees off the gun
  const float bodyRotation = turret.transform().rotation();
  world->RunFor(2);
  EXPECT_LE(Angle(turret.turret->up().xy(), Vec2{1, 0}), turret.fov);
  EXPECT_FLOAT_EQ(turret.transform().rotation(), bodyRotation);  // only the gun turns
  EXPECT_EQ(Spawns("EnemyBullet").size(), 1u);
  world->RunFor(5);  // a reload of 4 s, then the next volley
  EXPECT_EQ(Spawns("EnemyBullet").size(), 2u);
}

TEST_F(TurretTest, IdleTurretDisablesItsTriggerAndKeepsItsGunStill) {
  Start();
  Moving({0, 7}, "Player", "Player");  // beyond the range of 5
  Turret& turret = Place("Enemy Turret");
  world->RunFor(1);
  EXPECT_TRUE(turret.targets.empty());
  EXPECT_FALSE(turret.rangeTrigger->enabled());
  EXPECT_FLOAT_EQ(turret.turret->rotation(), 0);
  EXPECT_TRUE(Spawns("EnemyBullet").empty());
}

TEST_F(TurretTest, AllyTurretFightsEnemiesAndSparesWhatAWallHides) {
  Start();
  Moving({0, 4}, "Enemy/Tank", "Enemy");
  Wall({2, 0});
  Moving({4, 0}, "Enemy/Tank", "Enemy");
  Turret& turret = Place("Ally Turret");
  world->RunFor(1);
  ASSERT_EQ(turret.targets.size(), 1u);
  EXPECT_GT(turret.targets[0]->transform().position().y, 3);  // the one in the open
  EXPECT_EQ(Spawns("AllyBullet").size(), 1u);
}

TEST_F(TurretTest, DeathLeavesItsRemainsAndCountsOutOnce) {
  struct Case {
    const char* templateName;
    float maxHealth;
    AiBulletType bullet;
    const char* remains;
    int enemies, allies;  // counted in while it stands
  } cases[] = {
      {"Enemy Turret", 2, AiBulletType::Enemy, "TurretBarricade", 1, 0},
      {"Enemy Turret", 10, AiBulletType::Enemy, "TurretHull1", 1, 0},
      {"Enemy Turret", 10.5f, AiBulletType::Enemy, "TurretBarricade", 1, 0},
      {"Boss Turret", 10, AiBulletType::Boss, "TurretHull1", 0, 0},
      {"Ally Turret", 10, AiBulletType::Ally, "TurretHull2", 0, 1},
      {"Ally Turret", 9, AiBulletType::Ally, "TurretBarricade", 0, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.templateName) + " " + std::to_string(c.maxHealth));
    Start();
    Turret& turret = Place(c.templateName);
    turret.maxHealth = c.maxHealth;
    turret.defaultBullet = c.bullet;
    world->Frame(0.02f);
    EXPECT_EQ(manager->enemyCount, c.enemies);
    EXPECT_EQ(manager->allyCount, c.allies);
    EXPECT_EQ(turret.isBossTurret, c.maxHealth == 10);
    turret.TakeDamage(c.maxHealth);
    turret.TakeDamage(c.maxHealth);  // a second hit in the same frame changes nothing
    world->RunFor(0.1);
    EXPECT_EQ(manager->enemyCount, 0);
    EXPECT_EQ(manager->allyCount, 0);
    EXPECT_EQ(Spawns(c.remains).size(), 1u);
    EXPECT_EQ(Spawns("ExplosionMarkS").size(), 1u);
    for (GameObject* o : world->RootObjects()) EXPECT_EQ(o->GetComponent<Turret>(), nullptr);
  }
}

// Alone too, the turret its owner sets down is solid with its planted range.
TEST_F(TurretTest, CarriedTurretSetDownIsSolidWithItsPlantedRange) {
  Start();
  auto& turret = static_cast<AllyTurret&>(Place("Auto-Turret"));
  world->Frame(0.02f);
  ASSERT_TRUE(turret.turretCollider);
  EXPECT_TRUE(turret.turretCollider->isTrigger);
  turret.SetDown();
  EXPECT_FALSE(turret.turretCollider->isTrigger);
  EXPECT_EQ(turret.range, 5);
}

}  // namespace zirh::test
