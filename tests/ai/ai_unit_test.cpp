// The AI scheme: what the detection scan lists, volleys and reloads, bullet kinds per class, facing.
#include "ai/ai_unit.h"

#include <cmath>

#include "ai/ai_fixture.h"
#include "ai/ally_tank.h"
#include "combat/projectile.h"
#include "combat/rocket.h"
#include "player/player_controller.h"

namespace zirh::test {

using AiUnitTest = AiFixture;

TEST_F(AiUnitTest, ScanListsSolidTaggedTargetsInSightNearestFirst) {
  enum Kind { Target, Blocker, TriggerOnly, OtherTag, OffMaskLayer, IgnoreRaycastLayer };
  struct Piece {
    Kind kind;
    Vec2 at;
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<Vec2> listed;  // target positions, in list order
    bool noTags = false;
    bool masksIgnoreRaycast = false;  // the target mask takes the layer plain queries leave out
  } cases[] = {
      {"in sight", {{Target, {0, 4}}}, {{0, 4}}},
      {"behind a wall", {{Target, {0, 4}}, {Blocker, {0, 2}}}, {}},
      {"wall beyond it: the second pass takes it", {{Target, {0, 4}}, {Blocker, {0, 6}}}, {{0, 4}}},
      {"beyond the scan radius", {{Target, {0, 8}}}, {}},
      {"a trigger is never a target", {{TriggerOnly, {0, 4}}}, {}},
      {"a tag the unit does not attack", {{OtherTag, {0, 4}}}, {}},
      {"a layer outside the target mask", {{OffMaskLayer, {0, 4}}}, {}},
      {"nearest first", {{Target, {0, 6}}, {Target, {3, 0}}, {Target, {-4, 0}}}, {{3, 0}, {-4, 0}, {0, 6}}},
      {"second-pass finds follow the sorted ones", {{Target, {0, 2}}, {Blocker, {0, 4}}, {Target, {5, 0}}},
       {{5, 0}, {0, 2}}},
      {"no target tags, no targets", {{Target, {0, 4}}}, {}, true},
      {"on a layer only the target mask takes: the second pass finds it", {{IgnoreRaycastLayer, {0, 4}}}, {{0, 4}},
       false, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    for (auto& p : c.pieces) {
      switch (p.kind) {
        case Target: Player(p.at); break;
        case Blocker: Wall(p.at); break;
        case TriggerOnly: Thing(p.at, "Player", "Player", 0.45f, true); break;
        case OtherTag: Thing(p.at, "Enemy/Tank", "Player"); break;
        case OffMaskLayer: Thing(p.at, "Player", "Default"); break;
        case IgnoreRaycastLayer: Thing(p.at, "Player", "Ignore Raycast"); break;
      }
    }
    world->Frame(0.02f);  // the colliders' settings reach the physics world
    EnemyTank& tank = Enemy();
    tank.spotDistance = 7.5f;
    if (c.noTags) tank.targetTags.clear();
    if (c.masksIgnoreRaycast) tank.targetMask |= 1u << world->content().NameToLayer("Ignore Raycast");
    world->Frame(0.02f);  // the first scan runs on the tank's first frame
    ASSERT_EQ(tank.targets.size(), c.listed.size());
    for (size_t i = 0; i < c.listed.size(); ++i) EXPECT_EQ(tank.targets[i]->transform().position().xy(), c.listed[i]) << i;
  }
}

TEST_F(AiUnitTest, VolleysKeepToFireRateMagazineAndReload) {
  struct Case {
    int magazine;
    float fireRate, reload;
    // Bounds of the gaps between the first shots: a new volley waits for a scan cycle (0.5 s).
    std::vector<std::pair<double, double>> gaps;
  } cases[] = {
      // The defaults: the reload starts at the cycle after the shot, so 4.5 to 5 seconds apart.
      {1, 4, 4, {{4.5, 5.0}, {4.5, 5.0}}},
      {3, 1, 2, {{1.0, 1.5}, {1.0, 1.5}, {2.5, 3.0}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.magazine);
    Start();
    Player({0, 4});
    EnemyTank& tank = Enemy();
    tank.magazineSize = c.magazine;
    tank.fireRate = c.fireRate;
    tank.reloadTime = c.reload;
    tank.bulletSpread = 0;
    world->RunFor(12);
    auto shots = SpawnTimes("EnemyBullet");
    ASSERT_GT(shots.size(), c.gaps.size());
    EXPECT_LT(shots[0], 0.05);  // the first cycle, on the first frame
    for (size_t i = 0; i < c.gaps.size(); ++i) {
      double gap = shots[i + 1] - shots[i];
      EXPECT_GE(gap, c.gaps[i].first - 0.03) << i;
      EXPECT_LE(gap, c.gaps[i].second + 0.03) << i;
    }
  }
}

TEST_F(AiUnitTest, WithoutTargetsOnlyAPartlySpentMagazineReloads) {
  Start();
  GameObject& player = Player({0, 4});
  EnemyTank& spent = Enemy();
  spent.magazineSize = 3;
  EnemyTank& full = Enemy({-20, 0});
  full.magazineSize = 3;
  world->Frame(0.02f);
  EXPECT_EQ(spent.currentAmmo, 2);
  world->Destroy(player);
  bool fullReloaded = false;
  for (int i = 0; i < 60; ++i) {  // 1.2 s: the cycle that still listed the player, then the reload starts
    world->Frame(0.02f);
    fullReloaded |= full.isReloading;
  }
  EXPECT_TRUE(spent.isReloading);
  EXPECT_FALSE(fullReloaded);
  world->RunFor(4);
  EXPECT_FALSE(spent.isReloading);
  EXPECT_EQ(spent.currentAmmo, 3);
}

TEST_F(AiUnitTest, PlayerHiddenInABushCostsAVolleyButDrawsNoShot) {
  Start();
  GameObject& player = Player({0, 4});
  auto& hidden = player.AddComponent<PlayerController>();
  hidden.inBush = true;
  EnemyTank& tank = Enemy();
  world->Frame(0.02f);
  EXPECT_TRUE(Spawns("EnemyBullet").empty());
  EXPECT_EQ(tank.currentAmmo, 0);
  EXPECT_GT(tank.fireRate_, 0);
  hidden.inBush = false;
  world->RunFor(5.1);
  EXPECT_EQ(Spawns("EnemyBullet").size(), 1u);
}

TEST_F(AiUnitTest, EachClassFiresTheTemplateOfItsBulletKind) {
  using K = AiBulletType;
  struct Case {
    const char* unit;
    K kind;
    const char* shot;  // empty: nothing fired
  } cases[] = {
      {"Lvl 1 Enemy", K::Player, ""},        {"Lvl 1 Enemy", K::Ally, ""},
      {"Lvl 1 Enemy", K::Enemy, "EnemyBullet"}, {"Lvl 1 Enemy", K::Missile, ""},
      {"Lvl 1 Enemy", K::Penetrator, ""},    {"Lvl 1 Enemy", K::Boss, "EnemyBossBullet"},
      {"Ally-Bot-Blue", K::Player, ""},      {"Ally-Bot-Blue", K::Ally, "AllyBullet"},
      {"Ally-Bot-Blue", K::Enemy, "EnemyBullet"}, {"Ally-Bot-Blue", K::Missile, "AllyRocket"},
      {"Ally-Bot-Blue", K::Penetrator, ""},  {"Ally-Bot-Blue", K::Boss, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " " + EnumNames<K>::names[static_cast<int>(c.kind)]);
    Start();
    GameObject* o = RoomService::Of(*world).Instantiate(c.unit, {}, 0);
    auto* unit = o->GetComponent<AiTank>();
    unit->firePoints = {Ref<Transform>(o->transform().Find("Barrel/FirePoint1")), Ref<Transform>(&o->transform())};
    unit->defaultBullet = c.kind;
    unit->damage = 2.5f;
    GameObject& target = Player({0, 4});
    unit->Volley(target);
    EXPECT_EQ(unit->currentAmmo, -1);  // spent whether or not anything flew
    auto shots = Spawns();  // the unit's own spawn first
    if (!*c.shot) {
      EXPECT_EQ(shots.size(), 1u);
      continue;
    }
    ASSERT_EQ(shots.size(), 3u);  // the unit and a shot from each of its two fire points
    EXPECT_EQ(shots[1]["template"], c.shot);
    EXPECT_EQ(shots[2]["template"], c.shot);
    NetworkView* view = RoomService::Of(*world).Find(shots[1]["view"].get<int>());
    GameObject* shot = view ? &view->gameObject() : nullptr;
    ASSERT_NE(shot, nullptr);
    if (std::string(c.shot) == "AllyRocket") {
      EXPECT_FLOAT_EQ(shot->GetComponent<Rocket>()->damage, 3);  // a rocket carries its own damage
      EXPECT_EQ(shot->GetComponent<Rocket>()->ownerTag, o->tag);
    } else {
      EXPECT_FLOAT_EQ(shot->GetComponent<Bullet>()->damage, 2.5f);
      EXPECT_EQ(shot->GetComponent<Bullet>()->ownerTag, o->tag);
    }
  }
}

TEST_F(AiUnitTest, FacingStepsTowardThePointTheShorterWay) {
  // up of a rotation r (counter-clockwise degrees) is (-sin r, cos r)
  auto upOf = [](float r) { return Vec2{-std::sin(r * kDeg2Rad), std::cos(r * kDeg2Rad)}; };
  struct Case {
    const char* what;
    float start;
    Vec2 toward;
    float rotateSpeed;  // × the 0.02 s step: 50 is the whole way
    float expected;
  } cases[] = {
      {"a quarter turn to the right", 0, {1, 0}, 50, -90},
      {"half of it", 0, {1, 0}, 25, -45},
      {"to the left", 0, {-1, 0}, 50, 90},
      {"a factor above 1 stops at the goal", 0, {1, 0}, 100, -90},
      {"across the back, the short way", 170, upOf(-170), 25, 180},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    EnemyTank& tank = Enemy();
    world->Frame(0.02f);
    tank.transform().SetRotation(c.start);
    tank.rotateSpeed = c.rotateSpeed;
    tank.RotateTankWithPosition(Vec3(c.toward * 5));
    EXPECT_NEAR(std::remainder(tank.transform().rotation() - c.expected, 360.0f), 0, 0.01);
  }
}

}  // namespace zirh::test
