// The piercing shell, the rocket, the homing missile and the atom bomb, fired through the real
// munition factory on the real physics: what each hits, damages and names, and when it goes.
#include <optional>

#include "ai/enemy_tank.h"
#include "ai/enemy_turret.h"
#include "combat/homing_missile.h"
#include "combat/penetrator.h"
#include "combat/rocket.h"
#include "game/game_fixture.h"
#include "match/killfeed.h"
#include "multi/multi_fixture.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/widgets/text.h"
#include "player/player_controller.h"

namespace zirh::test {

namespace {

// Fires each munition from a bare Shooter in a stepped world and reads the outcome from the
// victims' currentHealth, from Ref handles that turn false once their object is removed, and from
// the trace of spawns and killfeed lines. The helpers build guns, still tanks, turrets and walls,
// and the tests run the world briefly so that these settle before anything is fired. The room
// tests at the end repeat a bomb and a shell across two machines and compare the copies on both.
const std::string kEnemyTankName = "<color=#e74c3c>Düşman Tankı</color>";
const std::string kEnemyTurretName = "<color=#e74c3c>Düşman Taret</color>";
const std::string kAllyTurretName = "<color=#3ce75a>Müttefik Taret</color>";

// A unit of the tag at a point, facing up; it fires through the real munition factory.
Shooter& MunitionGun(World& world, Vec2 at, const std::string& tag, float rotation = 0) {
  GameObject& o = world.CreateObject("Gun");
  // The tag decides how a kill is credited: "Player" and "Drop/War-Plane" give the player's name,
  // "Ally/Turret" gives the ally turret's.
  o.tag = tag;
  o.transform().SetPosition(Vec3(at));
  o.transform().SetRotation(rotation);
  return o.AddComponent<Shooter>();
}

// A still "Lvl 1 Enemy" with the health, neither firing nor laying mines.
EnemyTank& Enemy(World& world, Vec2 at, float health = 4) {
  auto* tank = RoomService::Of(world).Instantiate("Lvl 1 Enemy", Vec3(at), 0)->GetComponent<EnemyTank>();
  tank->canPlaceMine = false;
  tank->targetTags.clear();
  // Set before the tank's first frame, which fills currentHealth from it, so callers run the world
  // before they rely on the health.
  tank->maxHealth = health;
  return *tank;
}

// Built by hand from a collider and the component, so position, health and the boss flag are all
// fixed before its first frame. The flag matters to the blasts: a boss turret keeps its full
// health where a plain one is hurt.
EnemyTurret& Turret(World& world, Vec2 at, bool boss, float health = 4) {
  GameObject& o = world.CreateObject("Turret");
  o.tag = "Enemy/Turret";
  o.transform().SetPosition(Vec3(at));
  o.AddComponent<CircleCollider2D>().SetRadius(0.45f);
  auto& turret = o.AddComponent<EnemyTurret>();
  turret.maxHealth = health;
  turret.isBoss = boss;
  return turret;
}

// An obstacle marked by its layer alone. It has no tag and no health, so a hit on it shows only in
// what the munition does.
GameObject& Wall(World& world, Vec2 at) {
  GameObject& o = world.CreateObject("Wall");
  o.layer = world.content().NameToLayer("Wall");
  o.transform().SetPosition(Vec3(at));
  o.AddComponent<CircleCollider2D>().SetRadius(0.5f);
  return o;
}


// Counts spawn events of the three large explosion templates. Any other spawn, "ExplosionS"
// included, adds nothing, which lets a test tell hits on units from hits on scenery.
int LargeExplosions(const std::vector<nlohmann::json>& trace) {
  int n = 0;
  for (auto& e : trace)
    if (e["event"] == "spawn") {
      const std::string t = e["template"];
      n += t == "Explosion1" || t == "Explosion2" || t == "Explosion3";
    }
  return n;
}

}  // namespace

struct MunitionsTest : GameFixture {
  void SetUp() override { Start(); }
};

// The wall stands between the two tanks, so damage to the second proves the shell went through
// both the first tank and the wall. With damage 1, the tank with health 1 dies and the one with 4
// is left with 3, which is why two explosions go with a single killfeed line.
TEST_F(MunitionsTest, PenetratorPassesThroughEveryTargetOnItsPathAndIgnoresWalls) {
  Ref<EnemyTank> first(&Enemy(*world, {0, 3}, 1));
  Wall(*world, {0, 6});
  EnemyTank& second = Enemy(*world, {0, 9}, 4);
  world->RunFor(0.1);
  Shooter& gun = MunitionGun(*world, {0, 0}, "Player");
  Ref<GameObject> shell(gun.Penetrator("Penetrator", gun.transform(), 1, 600, MakeTagList({"Enemy/Tank", "Enemy/Turret"}),
                                       &gun.transform()));
  ASSERT_TRUE(shell);
  world->RunFor(0.2);
  EXPECT_TRUE(shell) << "it flies on after its hits";
  EXPECT_GT(shell->transform().position().y, 20) << "at 240 units a second";
  EXPECT_FALSE(first) << "killed and removed";
  EXPECT_FLOAT_EQ(second.currentHealth, 3);
  EXPECT_EQ(LargeExplosions(trace), 2) << "one per unit, none for the wall";
  EXPECT_EQ(KillfeedLines(trace), std::vector<std::string>{"Oyuncu | Player Bullet | " + kEnemyTankName});
  world->RunFor(5);
  EXPECT_FALSE(shell) << "removed at the end of its lifetime";
  ExpectNoErrors();
}

TEST_F(MunitionsTest, RocketExplodesOnAWallAndHurtsEnemiesAroundButNoBossTurret) {
  // The rocket flies up x = 0 and meets the wall's near edge at about y = 3.5. The tank and the
  // boss turret stand 0.9 to either side, off its path but close to the blast; the plain turret is
  // 3 units away and stays out of reach.
  Wall(*world, {0, 4});
  Ref<EnemyTank> tank(&Enemy(*world, {0.9f, 3.3f}, 3));
  EnemyTurret& boss = Turret(*world, {-0.9f, 3.4f}, true);
  EnemyTurret& far = Turret(*world, {3, 3.5f}, false);
  world->RunFor(0.1);
  Shooter& gun = MunitionGun(*world, {0, 0}, "Ally/Turret");
  Ref<GameObject> rocket(gun.Shoot("AllyRocket", gun.transform(), 0, 300, 0, &gun.transform()));
  ASSERT_TRUE(rocket);
  // The shot passes damage 0 and the rocket still holds 3, so the amount is the rocket's own. It
  // is just enough for the tank's health of 3.
  EXPECT_FLOAT_EQ(rocket->GetComponent<Rocket>()->damage, 3);
  world->RunFor(0.5);
  EXPECT_FALSE(rocket) << "removed by its owner after the blast";
  EXPECT_FALSE(tank);
  EXPECT_FLOAT_EQ(boss.currentHealth, 4);
  EXPECT_FLOAT_EQ(far.currentHealth, 4);
  EXPECT_EQ(KillfeedLines(trace), std::vector<std::string>{kAllyTurretName + " | Rocket | " + kEnemyTankName});

  // A rocket that meets nothing goes after its lifetime.
  Ref<GameObject> lost(MunitionGun(*world, {50, 0}, "Ally/Tank", 180).Shoot("AllyRocket", gun.transform(), 0, 0, 0, nullptr));
  // The two runs bracket the lifetime: still there after 4.9 s, gone by 5.1 s.
  world->RunFor(4.9);
  EXPECT_TRUE(lost);
  world->RunFor(0.2);
  EXPECT_FALSE(lost);
}

TEST_F(MunitionsTest, MissileFliesStraightWithoutTargetsAndTurnsOntoTheFirstOne) {
  Shooter& gun = MunitionGun(*world, {0, 0}, "Player");
  auto tags = MakeTagList({"Enemy/Tank", "Enemy/Turret"});
  Ref<GameObject> straight(gun.Missile("PlayerMissile", gun.transform(), 1, 600, 20000, tags, 5, &gun.transform()));
  world->RunFor(1);
  ASSERT_TRUE(straight);
  EXPECT_NEAR(straight->transform().position().x, 0, 1e-3f);
  EXPECT_NEAR(straight->transform().position().y, 12, 0.3f) << "600 x 0.02 units a second";

  // A target ahead and to the right: the missile turns onto it and hits it.
  EnemyTank& target = Enemy(*world, {20, 4}, 4);
  world->RunFor(0.1);
  // From here the target is 2 units to the right and 4 ahead, so a missile flying straight would
  // pass it by; the hit needs the turn.
  Shooter& second = MunitionGun(*world, {18, 0}, "Player");
  Ref<Missile> homing(second.Missile("PlayerMissile", second.transform(), 1, 600, 20000, tags, 5, &second.transform())
                          ->GetComponent<Missile>());
  // At 12 units a second the missile has covered about 1.2 of some 4.5 units, so its target list
  // can be read before it hits.
  world->RunFor(0.1);
  ASSERT_TRUE(homing);
  ASSERT_EQ(homing->targets.size(), 1u);
  EXPECT_EQ(homing->targets[0].get(), &target.gameObject());
  world->RunFor(1);
  EXPECT_FALSE(homing) << "hit and removed";
  EXPECT_FLOAT_EQ(target.currentHealth, 3);
}

TEST_F(MunitionsTest, MissileDropsAGoneTargetAndSparesItsLauncher) {
  EnemyTank& first = Enemy(*world, {-3, 3});
  EnemyTank& second = Enemy(*world, {3, 3});
  world->RunFor(0.1);
  Shooter& gun = MunitionGun(*world, {0, 0}, "Player");
  auto tags = MakeTagList({"Enemy/Tank"});
  Ref<Missile> missile(
      gun.Missile("PlayerMissile", gun.transform(), 1, 100, 20000, tags, 5, &gun.transform())->GetComponent<Missile>());
  // At speed 100 the missile makes only 2 units a second, so it is still far from both tanks,
  // about 4.2 units away, when each list is checked.
  world->RunFor(0.04);
  ASSERT_EQ(missile->targets.size(), 2u);
  RoomService::Of(*world).Destroy(&first.gameObject());
  world->RunFor(0.04);
  // The removed tank's entry must leave the list, not stay as an empty one: the size drops to 1
  // and the second tank moves to index 0.
  ASSERT_EQ(missile->targets.size(), 1u);
  EXPECT_EQ(missile->targets[0].get(), &second.gameObject());

  // An Op tank's missiles leave from inside its reach: they never hurt it.
  auto* op = RoomService::Of(*world).Instantiate("Tank-Op", {0, -30, 0}, 0)->GetComponent<PlayerController>();
  world->RunFor(0.1);
  for (auto& point : op->firePoints)
    op->Missile("PlayerMissile", *point, 1, 700, 20000, op->targetTags, 5, &op->transform());
  world->RunFor(0.5);
  EXPECT_FLOAT_EQ(op->currentHealth, op->maxHealth);
}

TEST_F(MunitionsTest, AtomBombBlastsFifteenUnitsAfterOneSecondAndSparesBossesAndAllies) {
  // Damage 3 kills this tank exactly. The far one, at (15.6, 5), is about 16.4 units from the bomb
  // and so clear of the blast.
  Ref<EnemyTank> near(&Enemy(*world, {14.4f, 0}, 3));  // its collider reaches within 15
  EnemyTank& far = Enemy(*world, {15.6f, 5}, 3);
  EnemyTurret& boss = Turret(*world, {0, 5}, true);
  EnemyTurret& turret = Turret(*world, {0, -5}, false, 5);
  auto* player = RoomService::Of(*world).Instantiate("Tank-Blue", {-5, 0, 0}, 0)->GetComponent<PlayerController>();
  world->RunFor(0.1);
  Shooter& plane = MunitionGun(*world, {0, 0}, "Drop/War-Plane");
  // The tag list is empty, yet enemies are hurt, so the bomb does not take its victims from it.
  // The 4 becomes the circle's radius, which the blast does not follow.
  Ref<GameObject> bomb(plane.Atom("AtomBomb", plane.transform(), 3, 4, 5, MakeTagList(), &plane.transform()));
  ASSERT_TRUE(bomb);
  EXPECT_FLOAT_EQ(bomb->GetComponent<CircleCollider2D>()->radius, 4);
  world->RunFor(1.1);
  EXPECT_FLOAT_EQ(near->currentHealth, 3) << "nothing before the countdown ends";
  // Together the runs place the blast between 1.1 and 1.4 s after the drop, and the removal before
  // 2.2 s.
  world->RunFor(0.3);
  EXPECT_FALSE(near) << "killed by the 15 unit blast, whatever the bomb's circle";
  EXPECT_FLOAT_EQ(far.currentHealth, 3);
  EXPECT_FLOAT_EQ(boss.currentHealth, 4);
  EXPECT_FLOAT_EQ(turret.currentHealth, 2);
  EXPECT_FLOAT_EQ(player->currentHealth, player->maxHealth);
  EXPECT_EQ(KillfeedLines(trace), std::vector<std::string>{"Oyuncu | Drop | " + kEnemyTankName});
  EXPECT_TRUE(bomb);
  world->RunFor(0.8);
  EXPECT_FALSE(bomb) << "removed after the blast";
}

// Two machines in one room.
struct MunitionsRoomTest : HostAndGuestFixture {};

// Every machine runs its copy of the bomb; only the owner's deals the damage and names the kill.
TEST_F(MunitionsRoomTest, AtomBombDamagesOnceWhateverTheNumberOfMachines) {
  // Health 4 against damage 3 tells one blast from two: a single one leaves 1, while a second
  // would take the tank below zero.
  EnemyTank& tank = Enemy(*host->world, {5, 0}, 4);
  // The view id is the same on both machines, so it finds each one's copy of the tank after the
  // blast.
  const int id = tank.PV->ViewID();
  Step(5);
  Shooter& plane = MunitionGun(*guest->world, {0, 0}, "Drop/War-Plane");
  plane.Atom("AtomBomb", plane.transform(), 3, 15, 5, MakeTagList(), &plane.transform());
  RunFor(2.5);
  for (Machine* m : {host, guest}) {
    NetworkView* copy = m->room().Find(id);
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->GetComponent<EnemyTank>()->currentHealth, 1) << m->world->name();
  }
}

// A guest's shell kills the host's tank: both machines' killfeed lines name the host's player.
TEST_F(MunitionsRoomTest, KillfeedNamesTheVictimPlayerOnEveryMachine) {
  host->room().Instantiate("Tank-Blue", {0, 3, 0}, 0);
  // Gives the tank time to appear on the guest, where the shell is fired and the hit is decided.
  Step(10);
  Shooter& gun = MunitionGun(*guest->world, {0, 0}, "Player");
  gun.Shoot("PlayerBullet", gun.transform(), 20, 600, 0, &gun.transform());
  Step(20);
  EXPECT_EQ(KillfeedLines(guestTrace), std::vector<std::string>{"Misafir | Player Bullet | Ev Sahibi"});
  // The line each machine shows is the one it spawned for itself.
  for (Machine* m : {host, guest}) {
    // Lines owned by the other machine are skipped, so each list must hold exactly the one line
    // that machine spawned, with the victim's name in player2.
    std::vector<std::string> shown;
    for (Killfeed* line : m->FindAll<Killfeed>())
      if (line->PV && line->PV->IsMine() && line->player2) shown.push_back(line->player2->text);
    EXPECT_EQ(shown, std::vector<std::string>{"Ev Sahibi"}) << m->world->name();
  }
}

}  // namespace zirh::test
