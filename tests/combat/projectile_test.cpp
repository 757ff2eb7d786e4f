// The shell's hit: damage by victim kind, explosions, killfeed lines by owner tag, rewards paid into
// the record of the account signed in on the firing machine, and destructible scenery on the host.
#include "combat/projectile.h"

#include "combat/munition.h"

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "account/account_manager.h"
#include "ai/ally_tank.h"
#include "ai/ally_turret.h"
#include "ai/base.h"
#include "ai/enemy_tank.h"
#include "ai/enemy_turret.h"
#include "game/game_fixture.h"
#include "multi/multi_fixture.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/cloud_test_support.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/collision_2d.h"
#include "player/player_controller.h"

namespace zirh::test {

namespace {

// A unit of the tag standing at a point and facing up; it fires through the real munition factory.
Shooter& Gun(World& world, Vec2 at, const std::string& tag) {
  GameObject& o = world.CreateObject("Gun");
  o.tag = tag;
  o.transform().SetPosition(Vec3(at));
  return o.AddComponent<Shooter>();
}

GameObject* Fire(Shooter& gun, float damage = 1, const std::string& shell = "PlayerBullet") {
  return gun.Shoot(shell, gun.transform(), damage, 600, 0, &gun.transform());
}

// A solid thing with a tag and a component; the component is added before its first frame.
template <class T> T& Unit(World& world, Vec2 at, const std::string& tag, float health) {
  GameObject& o = world.CreateObject(tag);
  o.tag = tag;
  o.transform().SetPosition(Vec3(at));
  o.AddComponent<CircleCollider2D>().SetRadius(0.45f);
  T& unit = o.AddComponent<T>();
  unit.maxHealth = health;
  return unit;
}

// The victims a shell fired from the origin straight up meets 2 units ahead, with their health.
struct Victim {
  std::string kind;
  GameObject* object = nullptr;
  std::function<std::optional<float>()> health;  // empty once the victim is removed
};

template <class T> std::function<std::optional<float>()> HealthOf(T* unit) {
  return [unit = Ref<T>(unit)]() -> std::optional<float> {
    if (!unit) return std::nullopt;
    return unit->currentHealth;
  };
}

Victim Spawn(World& world, const std::string& kind, float health) {
  Victim v;
  const Vec3 at{0, 2, 0};
  auto& room = RoomService::Of(world);
  if (kind == "Enemy/Tank") {
    auto* tank = room.Instantiate("Lvl 1 Enemy", at, 0)->GetComponent<EnemyTank>();
    tank->canPlaceMine = false;
    tank->targetTags.clear();  // it must not fire back
    tank->maxHealth = health;
    v = {kind, &tank->gameObject(), HealthOf(tank)};
  } else if (kind == "Ally/Tank") {
    auto* bot = room.Instantiate("Ally-Bot-Blue", at, 0)->GetComponent<AllyTank>();
    bot->maxHealth = health;
    bot->myPlayer = Ref<Transform>(&world.CreateObject("Owner of the bot").transform());
    v = {kind, &bot->gameObject(), HealthOf(bot)};
  } else if (kind == "Player") {
    auto* tank = room.Instantiate("Tank-Blue", at, 0)->GetComponent<PlayerController>();
    tank->maxHealth = health;
    v = {kind, &tank->gameObject(), HealthOf(tank)};
  } else if (kind == "Player on the enemy side") {  // a player's tank tagged "Enemy/Tank"
    auto* tank = room.Instantiate("Enemy-Tank", at, 0)->GetComponent<PlayerController>();
    tank->maxHealth = health;
    v = {kind, &tank->gameObject(), HealthOf(tank)};
  } else if (kind == "Enemy/Turret") {
    auto* t = &Unit<EnemyTurret>(world, {at.x, at.y}, kind, health);
    v = {kind, &t->gameObject(), HealthOf(t)};
  } else if (kind == "Ally/Turret") {
    auto* t = &Unit<AllyTurret>(world, {at.x, at.y}, kind, health);
    v = {kind, &t->gameObject(), HealthOf(t)};
  } else if (kind == "Base") {
    auto* b = &Unit<Base>(world, {at.x, at.y}, kind, health);
    v = {kind, &b->gameObject(), HealthOf(b)};
  } else {  // a wall post: a bare collider
    GameObject& o = world.CreateObject("Wall");
    o.layer = world.content().NameToLayer("Wall");
    o.transform().SetPosition(at);
    o.AddComponent<CircleCollider2D>().SetRadius(0.55f);
    v = {kind, &o, [] { return std::optional<float>(0); }};
  }
  return v;
}

// What the trace shows of one machine's shots.
struct Shots {
  const std::vector<nlohmann::json>& trace;
  std::vector<std::string> Explosions() const {
    std::vector<std::string> out;
    for (auto& e : trace)
      if (e["event"] == "spawn" && e["template"].get<std::string>().rfind("Explosion", 0) == 0) out.push_back(e["template"]);
    return out;
  }
  // The killfeed lines sent, as killer | icon | victim.
  std::vector<std::string> Killfeed() const { return KillfeedLines(trace); }
  int Calls(const std::string& name) const {
    int n = 0;
    for (auto& e : trace) n += e["event"] == "rpc" && e["name"] == name;
    return n;
  }
};

const std::string kEnemyTank = "<color=#e74c3c>Düşman Tankı</color>";
const std::string kEnemyTurret = "<color=#e74c3c>Düşman Taret</color>";
const std::string kAllyTank = "<color=#3ce75a>Müttefik Tank</color>";
const std::string kAllyTurret = "<color=#3ce75a>Müttefik Taret</color>";
const std::string kBase = "<b>Müttefik Üssü</b>";

}  // namespace

struct ProjectileTest : GameFixture {
  Shots shots{trace};
  // A fresh offline machine, then one shot of the owner tag at a fresh victim.
  Victim Shoot(const std::string& ownerTag, const std::string& victim, float health, float damage = 1) {
    trace.clear();
    Start();
    Victim v = Spawn(*world, victim, health);
    world->RunFor(0.1);  // the victim's first frame fills its health
    Shooter& gun = Gun(*world, {0, 0}, ownerTag);
    Ref<GameObject> shell(Fire(gun, damage));
    EXPECT_TRUE(shell);
    world->RunFor(0.2);
    EXPECT_FALSE(shell) << "the owned shell is removed after its hit";
    return v;
  }
};

TEST_F(ProjectileTest, DamageAndExplosionByWhatWasHit) {
  struct Case {
    std::string ownerTag, victim;
    float healthAfter;
    bool large;
  } cases[] = {
      {"Player", "Enemy/Tank", 3, true},   {"Player", "Enemy/Turret", 3, true},
      {"Player", "Ally/Tank", 3, true},    {"Player", "Ally/Turret", 3, true},
      {"Enemy/Tank", "Player", 3, true},   {"Enemy/Tank", "Base", 3, true},
      {"Ally/Tank", "Player", 4, false},  // an ally's, a bot's among them, spares the players
      {"Ally/Turret", "Player", 4, false},
      {"Ally/Tank", "Ally/Tank", 3, true},
      {"Player", "Base", 4, false},  // players' shells do not hurt the base
      {"Player", "Player on the enemy side", 4, true},  // its tag names a kind of unit it is not
      {"Player", "Wall", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ownerTag + " on " + c.victim);
    Victim v = Shoot(c.ownerTag, c.victim, 4);
    ASSERT_TRUE(v.health());
    EXPECT_FLOAT_EQ(*v.health(), c.healthAfter);
    auto explosions = shots.Explosions();
    ASSERT_EQ(explosions.size(), 1u);
    if (c.large) EXPECT_TRUE(explosions[0] == "Explosion1" || explosions[0] == "Explosion2" || explosions[0] == "Explosion3")
        << explosions[0];
    else EXPECT_EQ(explosions[0], "ExplosionS");
    EXPECT_TRUE(shots.Killfeed().empty()) << "no kill, no line";
    ExpectNoErrors();
  }
}

TEST_F(ProjectileTest, LargeExplosionsDrawAllThreeKinds) {
  std::set<std::string> seen;
  for (int i = 0; i < 12; ++i) {
    Start({}, 100 + i);
    trace.clear();
    Spawn(*world, "Enemy/Tank", 4);
    world->RunFor(0.1);
    Fire(Gun(*world, {0, 0}, "Player"));
    world->RunFor(0.2);
    for (auto& name : shots.Explosions()) seen.insert(name);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Explosion1", "Explosion2", "Explosion3"}));
}

TEST_F(ProjectileTest, KillfeedNamesTheKillerByOwnerTagAndOnlyTheRowsTheVictimAllows) {
  const std::string all = "Player Enemy/Turret Enemy/Tank Ally/Tank Ally/Turret Drop/Space-Ship";
  struct Case {
    std::string ownerTag, victim, line;  // empty: no line
  } cases[] = {
      {"Player", "Enemy/Tank", "Oyuncu | Player Bullet | " + kEnemyTank},
      {"Enemy/Turret", "Enemy/Tank", kEnemyTurret + " | Enemy Bullet | " + kEnemyTank},
      {"Enemy/Tank", "Enemy/Turret", kEnemyTank + " | Enemy Bullet | " + kEnemyTurret},
      {"Ally/Tank", "Enemy/Tank", kAllyTank + " | Ally Bullet | " + kEnemyTank},
      {"Ally/Turret", "Enemy/Turret", kAllyTurret + " | Ally Bullet | " + kEnemyTurret},
      {"Drop/Space-Ship", "Enemy/Tank", "Oyuncu | Drop | " + kEnemyTank},
      {"", "Enemy/Tank", ""},  // any other tag, as a copy that did not fire has
      {"Player", "Ally/Tank", "Oyuncu | Player Bullet | " + kAllyTank},
      {"Enemy/Tank", "Ally/Turret", kEnemyTank + " | Enemy Bullet | " + kAllyTurret},
      {"Ally/Tank", "Ally/Tank", ""},
      {"Ally/Turret", "Ally/Turret", ""},
      {"Enemy/Turret", "Base", kEnemyTurret + " | Enemy Bullet | " + kBase},
      {"Drop/Space-Ship", "Base", ""},
      {"Ally/Tank", "Base", ""},  // still hurts it
      {"Drop/Space-Ship", "Player", "Oyuncu | Drop | Oyuncu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ownerTag + " on " + c.victim);
    Victim v = Shoot(c.ownerTag, c.victim, 1);
    EXPECT_LE(v.health().value_or(0), 0);
    auto lines = shots.Killfeed();
    if (c.line.empty()) EXPECT_TRUE(lines.empty()) << lines[0];
    else EXPECT_EQ(lines, std::vector<std::string>{c.line});
  }
}

TEST_F(ProjectileTest, KilledBotLetsGoOfItsPlayerAndIsGone) {
  Victim v = Shoot("Player", "Ally/Tank", 1);
  EXPECT_FALSE(v.health()) << "the bot's own death removes it";
  EXPECT_EQ(Spawns("ExplosionMark").size(), 1u);
  Victim survivor = Shoot("Player", "Ally/Tank", 2);
  EXPECT_TRUE(survivor.object->GetComponent<AllyTank>()->myPlayer);
}

TEST_F(ProjectileTest, ShellsDoNotHitEachOtherOrTheirGun) {
  Start();
  Shooter& a = Gun(*world, {0, 0}, "Player");
  Shooter& b = Gun(*world, {0, 4}, "Enemy/Tank");
  b.transform().SetRotation(180);
  Ref<GameObject> up(Fire(a)), down(Fire(b));
  world->RunFor(0.2);
  EXPECT_TRUE(shots.Explosions().empty()) << "shells crossed without a hit";
  EXPECT_TRUE(up);
  EXPECT_TRUE(down);

  // A tank's own shell leaves the muzzle clear of the tank's collider.
  trace.clear();
  auto* tank = RoomService::Of(*world).Instantiate("Lvl 1 Enemy", {10, 0, 0}, 0)->GetComponent<EnemyTank>();
  tank->targetTags.clear();
  world->RunFor(0.1);
  tank->Shoot("EnemyBullet", *tank->firePoints[0], 1, 600, 0, &tank->transform());
  world->RunFor(0.1);
  EXPECT_TRUE(shots.Explosions().empty());
  EXPECT_FLOAT_EQ(tank->currentHealth, tank->maxHealth);
}

// One online machine with no room server (its objects are its own and it is the room host), with
// an account signed up on a fresh in-process backend.
struct OnlineProjectileTest : ProjectileTest {
  TestBackend backend{Engine::Sqlite};
  std::string uid;
  GameManager* match = nullptr;

  void SetUp() override {
    ASSERT_TRUE(backend.Started());
    world = std::make_unique<World>(ProjectContent(), 1, "machine");
    world->log().echo = false;
    world->traceSink = [this](const nlohmann::json& e) { trace.push_back(e); };
    CloudSettings settings;
    settings.backendUrl = "http://127.0.0.1:" + std::to_string(backend.Port());
    CloudServices::Of(*world).Configure(settings);
    RoomService::Of(*world).SetNickName("Ayşe");
    GameObject& root = world->CreateObject("Managers");
    match = &root.AddComponent<GameManager>();
    match->enemyCount = 100;  // the kills here must not end the match
    root.AddComponent<AccountManager>();
    auto created = CloudServices::Of(*world).accounts().CreateAccount("ayse@example.com", "correct-horse");
    ASSERT_TRUE(WaitDone(created));
    ASSERT_FALSE(created->Failed()) << created->ErrorMessage();
    uid = created->Result().uid;
  }
  // Each victim stands apart, 3 units to the right of the last.
  Victim ShootAt(Shooter& gun, const std::string& victim, int shells = 1) {
    x_ += 3;
    Victim v = Spawn(*world, victim, 1);
    v.object->transform().SetPosition({x_, 2, 0});
    world->RunFor(0.1);
    gun.transform().SetPosition({x_, 0, 0});
    Transform* muzzle = gun.transform().Find("Barrel/FirePoint1");  // a tank's, clear of its collider
    if (!muzzle) muzzle = &gun.transform();
    // Shells fired together hit in the same step.
    for (int i = 0; i < shells; ++i) gun.Shoot("PlayerBullet", *muzzle, 1, 600, 0, &gun.transform());
    world->RunFor(0.2);
    return v;
  }
  // The record's kills, money, score and xp once they read as expected, or as they stand after
  // a bounded wait for the account manager's adds.
  std::string Record(const std::string& expected) {
    std::string now;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      world->RunFor(0.1);
      auto read = CloudServices::Of(*world).database().Root().Child("users").Child(uid).GetValue();
      EXPECT_TRUE(WaitDone(read));
      DataSnapshot r = read->Result();
      now = r.Child("kills").Text() + " " + r.Child("money").Text() + " " + r.Child("score").Text() + " " +
            r.Child("xp").Text();
    } while (now != expected && std::chrono::steady_clock::now() < deadline);
    return now;
  }

 private:
  float x_ = 0;
};

TEST_F(OnlineProjectileTest, KillsPayTheFiringAccountByOwnerAndVictim) {
  Shooter& player = Gun(*world, {0, 0}, "Player");
  Shooter& enemy = Gun(*world, {0, 0}, "Enemy/Tank");
  AllyTank& bot = *RoomService::Of(*world).Instantiate("Ally-Bot-Blue", {0, -20, 0}, 0)->GetComponent<AllyTank>();
  ASSERT_TRUE(bot.isBot);
  bot.myPlayer = Ref<Transform>(&world->CreateObject("Owner of the bot").transform());  // else it leaves
  bot.targetTags.clear();  // it fires only when the test says

  ShootAt(player, "Enemy/Tank");
  EXPECT_EQ(Record("1 8 2 15"), "1 8 2 15");
  ShootAt(enemy, "Enemy/Tank");  // enemy kills pay nobody
  EXPECT_EQ(Record("1 8 2 15"), "1 8 2 15");
  ShootAt(player, "Enemy/Turret");
  EXPECT_EQ(Record("2 13 3 24"), "2 13 3 24");
  ShootAt(player, "Ally/Tank");  // friendly fire
  EXPECT_EQ(Record("1 13 1 24"), "1 13 1 24");
  ShootAt(player, "Ally/Turret");
  EXPECT_EQ(Record("0 13 0 24"), "0 13 0 24");
  ShootAt(player, "Base");  // no damage, no change
  EXPECT_EQ(Record("0 13 0 24"), "0 13 0 24");
  ShootAt(bot, "Enemy/Tank");  // a bot's kill pays its player at the turret rate
  EXPECT_EQ(Record("1 18 1 33"), "1 18 1 33");

  // The money factor of an Ally tank doubles the money; a tank already at 0 health but not yet
  // removed is not killed again, so of two shells arriving together only the first pays.
  match->moneyMultiplier = 2;
  ShootAt(player, "Enemy/Tank", 2);
  EXPECT_EQ(Record("2 34 3 48"), "2 34 3 48");

  // The same kill offline pays nothing but is still reported.
  trace.clear();
  RoomService::Of(*world).SetOfflineMode(true);
  ShootAt(player, "Enemy/Tank");
  EXPECT_EQ(Record("2 34 3 48"), "2 34 3 48");
  EXPECT_EQ(shots.Killfeed(), std::vector<std::string>{"Ayşe | Player Bullet | " + kEnemyTank});
  ExpectNoErrors();
}

}  // namespace zirh::test

namespace zirh::test {

// Two machines in one room: the host owns the map's units, the guest fires too.
struct ShellRoomTest : HostAndGuestFixture {
  // A host-owned unit at a point with the tag on both copies, standing still.
  int HostUnit(Vec2 at, const std::string& tag) {
    auto* tank = host->room().Instantiate("Lvl 1 Enemy", Vec3(at), 0)->GetComponent<EnemyTank>();
    tank->targetTags.clear();
    tank->canPlaceMine = false;
    tank->gameObject().tag = tag;
    const int id = tank->PV->ViewID();
    Step(3);
    NetworkView* copy = guest->room().Find(id);
    EXPECT_NE(copy, nullptr);
    if (copy) copy->gameObject().tag = tag;
    return id;
  }
  bool Exists(Machine& m, int id) { return m.room().Find(id) != nullptr; }
};

TEST_F(ShellRoomTest, DestructibleSceneryIsRemovedByTheRoomHostWhoeverHitIt) {
  const int byGuest = HostUnit({0, 2}, "Destructible");
  const int byHost = HostUnit({5, 2}, "Destructible");
  Fire(Gun(*guest->world, {0, 0}, "Player"));
  Fire(Gun(*host->world, {5, 0}, "Player"));
  Step(10);
  for (Machine* m : {host, guest}) {
    EXPECT_FALSE(Exists(*m, byGuest)) << m->world->name();
    EXPECT_FALSE(Exists(*m, byHost)) << m->world->name();
  }
  EXPECT_EQ(Shots{guestTrace}.Calls("RPC_Destroy"), 1) << "the guest asks";
  EXPECT_EQ(Shots{hostTrace}.Calls("RPC_Destroy"), 0) << "the host removes its own hit at once";
}

TEST_F(ShellRoomTest, HostRemovesOnlyDestructibleObjectsOnRequest) {
  const int tank = HostUnit({0, 2}, "Enemy/Tank");
  GameObject* shell = guest->room().Instantiate("PlayerBullet", {0, 500, 0}, 0);
  shell->GetComponent<Projectile>()->PV->RPC(&Projectile::RPC_Destroy, RpcTarget::MasterClient, tank);
  Step(5);
  EXPECT_TRUE(Exists(*host, tank));
  EXPECT_TRUE(Exists(*guest, tank));
}

// A copy of a shell or a rocket that another machine fired knows from the spawn data what the
// firing machine's copy knows, and leaves the hit to it: on a contact it vanishes here, deals no
// damage, names nobody, leaves no explosion of its own and asks for no removal.
TEST_F(ShellRoomTest, CopyOfAnotherMachinesMunitionLeavesTheHitToTheFiringMachine) {
  const int tank = HostUnit({0, 2}, "Enemy/Tank");
  const int crate = HostUnit({5, 2}, "Destructible");
  struct Case {
    std::string munition;
    float damage, copyDamage;  // a rocket is fired with 0 and carries its own
    int victim;
  } cases[] = {{"AllyBullet", 3, 3, tank}, {"AllyBullet", 3, 3, crate}, {"AllyRocket", 0, 3, tank}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.munition);
    GameObject* fired = Fire(Gun(*host->world, {0, 500}, "Ally/Tank"), c.damage, c.munition);
    Step(3);
    GameObject& copy = guest->room().Find(fired->GetComponent<NetworkView>()->ViewID())->gameObject();
    auto* munition = copy.GetComponent<zirh::Munition>();
    ASSERT_FALSE(munition->PV->IsMine());
    EXPECT_EQ(munition->ownerTag, "Ally/Tank");
    EXPECT_FLOAT_EQ(munition->damage, c.copyDamage);
    guestTrace.clear();
    Collision2D contact;
    contact.collider = guest->room().Find(c.victim)->GetComponent<CircleCollider2D>();
    ComponentEvents::CollisionEnter(*munition, contact);  // as the physics delivers it
    Step(3);
    Shots seen{guestTrace};
    EXPECT_TRUE(seen.Killfeed().empty());
    EXPECT_EQ(seen.Calls("RPC_Destroy"), 0);
    EXPECT_EQ(seen.Calls("RPC_TakeDamage"), 0);
    EXPECT_TRUE(seen.Explosions().empty());
    EXPECT_FALSE(copy.activeSelf()) << "it vanished here";
    EXPECT_TRUE(Exists(*guest, munition->PV->ViewID())) << "its removal is the firing machine's";
    EXPECT_TRUE(Exists(*host, c.victim));
  }
  EXPECT_FLOAT_EQ(host->room().Find(tank)->GetComponent<EnemyTank>()->currentHealth, 4);
}

}  // namespace zirh::test
