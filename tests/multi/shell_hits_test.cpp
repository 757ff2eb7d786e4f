// Shells, piercing shells and missiles in a room of two or three machines on a delayed link: a
// hit from one machine is dealt, named and paid once whichever machine owns the victim, every
// copy of a munition knows its shooter's tag, and the victim's machine turns its death camera to
// the exact shooter.
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "ai/ally_tank.h"
#include "ai/enemy_tank.h"
#include "ai/enemy_turret.h"
#include "combat/homing_missile.h"
#include "combat/penetrator.h"
#include "combat/projectile.h"
#include "multi/multi_fixture.h"
#include "player/player_controller.h"
#include "ui/death_cam.h"

namespace zirh::test {
namespace shell_hits_test {

// The three kinds of victim, each in its own column; each munition kind has its own row, clear of
// the wrecks the last one left. The munitions fly up the column.
enum class Kind { HostsEnemyTank, AnotherPlayersTank, HostsTurret };
const Kind kKinds[] = {Kind::HostsEnemyTank, Kind::AnotherPlayersTank, Kind::HostsTurret};
const char* Name(Kind k) {
  switch (k) {
    case Kind::HostsEnemyTank: return "the host's enemy tank";
    case Kind::AnotherPlayersTank: return "another player's tank";
    case Kind::HostsTurret: return "the host's turret";
  }
  return "";
}
float Column(Kind k) { return 6.0f * static_cast<float>(k); }

// The munition kinds a player's tank fires, each through its own factory operation.
struct Munition {
  std::string name;
  std::function<GameObject*(PlayerController& tank, Transform& muzzle, float damage)> fire;
};
const TagList kTargets = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"Enemy/Tank", "Enemy/Turret", "Player"});
std::vector<Munition> Munitions() {
  return {
      {"PlayerBullet",
       [](PlayerController& t, Transform& m, float d) { return t.Shoot("PlayerBullet", m, d, 600, 0, &t.transform()); }},
      {"Penetrator",
       [](PlayerController& t, Transform& m, float d) {
         return t.Penetrator("Penetrator", m, d, 600, kTargets, &t.transform());
       }},
      {"PlayerMissile",
       [](PlayerController& t, Transform& m, float d) {
         return t.Missile("PlayerMissile", m, d, 600, 20000, kTargets, 2, &t.transform());
       }},
  };
}

int Count(const std::vector<nlohmann::json>& trace, const std::string& event) {
  int n = 0;
  for (auto& e : trace) n += e["event"] == event;
  return n;
}

// A room of `machines` on a link that delays every frame by 40 ms: the host owns the map's units,
// "Ayşe" fires, and the other player's tank belongs to "Burak", or to the host in a room of two.
struct ShellHitsTest : MultiFixture, ::testing::WithParamInterface<int> {
  ShellHitsTest() : MultiFixture(Config(2000), LinkConditions{.latencyMs = 40}) {}

  void SetUp() override {
    host = &Host();
    shooter = &Guest("Ayşe");
    victimOwner = GetParam() > 2 ? &Guest("Burak") : host;
    for (Machine* m : All()) m->world->traceSink = [this, m](const nlohmann::json& e) { traces[m].push_back(e); };
    shooterTank = Tank(*shooter, {-20, 0});
  }
  std::vector<Machine*> All() {
    std::vector<Machine*> out;
    for (auto& m : machines_) out.push_back(m.get());
    return out;
  }
  // A player's tank of the machine without its bot, standing still.
  PlayerController* Tank(Machine& m, Vec2 at) {
    auto* tank = m.room().Instantiate("Tank-Blue", Vec3(at), 0)->GetComponent<PlayerController>();
    tank->botIndicator = {};  // no bot: it would fire on its own
    RunFor(0.3);  // the copies reach every machine over the delayed link
    return tank;
  }
  // The victim of the kind, spawned by its owner; its view id.
  int Spawn(Kind kind) {
    const Vec2 at{Column(kind), row + 5};
    if (kind == Kind::AnotherPlayersTank) return Tank(*victimOwner, at)->PV->ViewID();
    GameObject* o = host->room().Instantiate(kind == Kind::HostsTurret ? "Enemy Turret" : "Lvl 1 Enemy", Vec3(at), 0);
    if (auto* tank = o->GetComponent<EnemyTank>()) {
      tank->targetTags.clear();  // they must not fire back
      tank->canPlaceMine = false;
    }
    if (auto* turret = o->GetComponent<EnemyTurret>()) turret->targetTags.clear();
    RunFor(0.3);  // the copies reach every machine over the delayed link
    return o->GetComponent<NetworkView>()->ViewID();
  }
  // The victim's health on each machine's copy; none where it is gone.
  std::vector<float> Healths(int view) {
    std::vector<float> out;
    for (Machine* m : All())
      if (NetworkView* v = m->room().Find(view)) out.push_back(Damageable::Of(v->gameObject())->currentHealth);
    return out;
  }
  // Fires from just below the victim's column on the shooter's machine, up at it, in its next
  // frame as a player's press does: the first position update goes out with the spawn.
  // By default from Ayşe's tank; `from` fires from another machine's tank.
  void Fire(const Munition& munition, Kind kind, float damage, Machine* from = nullptr, PlayerController* by = nullptr) {
    Machine& m = from ? *from : *shooter;
    PlayerController* tank = by ? by : shooterTank;
    GameObject& muzzle = m.world->CreateObject("Muzzle");
    muzzle.transform().SetPosition({Column(kind), row, 0});
    std::function<void()> fire = [&munition, &muzzle, tank, damage] {
      EXPECT_NE(munition.fire(*tank, muzzle.transform(), damage), nullptr);
    };
    tank->StartSequence(Run(std::move(fire)));
    Step();
    m.world->Destroy(&muzzle);
  }
  static Sequence Run(std::function<void()> action) {
    action();
    co_return;
  }
  // The large explosions a machine was shown.
  int Explosions(Machine& m) {
    const std::set<std::string> large{"Explosion1", "Explosion2", "Explosion3"};
    int n = 0;
    for (auto& e : traces[&m]) n += e["event"] == "spawn" && large.count(e["template"].get<std::string>());
    return n;
  }
  int DamageCalls(int view) {
    int n = 0;
    for (auto& [m, trace] : traces)
      for (auto& e : trace) n += e["event"] == "rpc" && e["name"] == "RPC_TakeDamage" && e["view"] == view;
    return n;
  }

  Machine* host = nullptr;
  Machine* shooter = nullptr;
  Machine* victimOwner = nullptr;
  PlayerController* shooterTank = nullptr;
  float row = 0;
  std::map<Machine*, std::vector<nlohmann::json>> traces;
};

TEST_P(ShellHitsTest, AHitIsDealtNamedAndPaidOnceWhoeverOwnsTheVictim) {
  for (const Munition& munition : Munitions()) {
    row += 10;
    for (Kind kind : kKinds) {
      SCOPED_TRACE(munition.name + " on " + Name(kind));
      traces.clear();
      const int victim = Spawn(kind);
      const float full = Healths(victim).front();
      Fire(munition, kind, 1);
      RunFor(1);
      EXPECT_EQ(DamageCalls(victim), 1);
      EXPECT_EQ(Healths(victim), std::vector<float>(GetParam(), full - 1)) << "every copy lowered once";
      for (Machine* m : All()) EXPECT_EQ(Explosions(*m), 1) << m->world->name() << " shows the hit once";

      Fire(munition, kind, 1000);
      RunFor(1);
      EXPECT_EQ(DamageCalls(victim), 2);
      for (Machine* m : All()) {
        EXPECT_EQ(Count(traces[m], "killfeed"), 1) << m->world->name() << ": one row on every machine";
        // Only the shooter's machine credits its player, and only for the enemies.
        const int rewards = m == shooter && kind != Kind::AnotherPlayersTank ? 1 : 0;
        EXPECT_EQ(Count(traces[m], "reward"), rewards) << m->world->name();
      }
      if (kind == Kind::AnotherPlayersTank) {
        // The victim's own machine decided the death and turns to the shooter's tank.
        auto* tank = victimOwner->room().Find(victim)->GetComponent<PlayerController>();
        EXPECT_LE(tank->currentHealth, 0);
        ASSERT_TRUE(tank->deathCam);
        ASSERT_TRUE(tank->deathCam->killer);
        EXPECT_EQ(tank->deathCam->killer.get(), &victimOwner->room().Find(shooterTank->PV->ViewID())->transform());
        victimOwner->room().Destroy(&tank->gameObject());  // as its player manager does
      } else {
        std::set<int> wrecks;
        for (auto& [m, trace] : traces)
          for (auto& e : trace)
            if (e["event"] == "spawn" && e["template"].get<std::string>().rfind("ExplosionMark", 0) == 0)
              wrecks.insert(e["view"].get<int>());
        EXPECT_EQ(wrecks.size(), 1u) << "the owner decided the death once";
        EXPECT_TRUE(Healths(victim).empty()) << "gone on every machine";
      }
      RunFor(5);  // the piercing shells' lifetime
    }
  }
}

// The shooter's copy of a player's tank trails its owner's health by a heal or another machine's
// hit still on the way: the owner, which alone decides the death, names the killer, so a tank
// that survived gets no line and one that died is never left without one.
TEST_P(ShellHitsTest, TheVictimsOwnerNamesTheKillOfAPlayersTank) {
  const Munition shell = Munitions().front();
  const Kind kind = Kind::AnotherPlayersTank;
  PlayerController* second = Tank(*host, {-30, 0});  // the host's tank fires too
  auto killfeeds = [&] {
    std::vector<std::string> rows;
    for (Machine* m : All())
      for (auto& e : traces[m])
        if (e["event"] == "killfeed") rows.push_back(m->world->name() + ": " + e.dump());
    return rows;
  };

  // Healed on its own machine the moment Ayşe's shot leaves: her copy, at 1, takes it for a kill.
  row += 10;
  const int victim = Spawn(kind);
  auto* tank = victimOwner->room().Find(victim)->GetComponent<PlayerController>();
  Fire(shell, kind, tank->currentHealth - 1);
  RunFor(1);
  traces.clear();
  tank->Heal(3);
  Fire(shell, kind, 1.5f);
  RunFor(1);
  EXPECT_EQ(Healths(victim), std::vector<float>(GetParam(), 2.5f)) << "it lived";
  EXPECT_EQ(killfeeds(), std::vector<std::string>{}) << "no line for a tank that lived";
  victimOwner->room().Destroy(&tank->gameObject());
  RunFor(0.5);

  // At 2, hit for 1 from two machines at once: each shooter's copy sees it live, the owner dies.
  row += 10;
  const int next = Spawn(kind);
  tank = victimOwner->room().Find(next)->GetComponent<PlayerController>();
  Fire(shell, kind, tank->currentHealth - 2);
  RunFor(1);
  traces.clear();
  Fire(shell, kind, 1);
  Fire(shell, kind, 1, host, second);
  RunFor(1);
  EXPECT_LE(tank->currentHealth, 0);
  for (Machine* m : All()) {
    EXPECT_EQ(Count(traces[m], "killfeed"), 1) << m->world->name() << ": one line for the death";
  }
  for (auto& e : traces[host])
    if (e["event"] == "killfeed") {
      const std::string killer = e.dump();
      EXPECT_TRUE(killer.find("Ayşe") != std::string::npos || killer.find("Ev Sahibi") != std::string::npos) << killer;
    }
}

// A unit the host owns is judged by the host's copy: the shooters' copies trail it, so two players
// killing one enemy at once were both paid and both named, and an ally repaired in time still cost
// its shooter a kill and got a line.
TEST_P(ShellHitsTest, TheHostJudgesTheKillOfAUnitItOwns) {
  const Munition shell = Munitions().front();
  // The second shooter: Burak in a room of three, else the host itself.
  Machine* other = victimOwner;
  PlayerController* second = Tank(*other, {-30, 0});
  auto total = [&](const std::string& event) {
    int n = 0;
    for (Machine* m : All()) n += Count(traces[m], event);
    return n;
  };

  // An enemy tank at 2, shot for 2 from two machines a frame apart: each copy sees its own kill.
  row += 10;
  const int enemy = Spawn(Kind::HostsEnemyTank);
  Fire(shell, Kind::HostsEnemyTank, Healths(enemy).front() - 2);
  RunFor(1);
  traces.clear();
  Fire(shell, Kind::HostsEnemyTank, 2);
  Fire(shell, Kind::HostsEnemyTank, 2, other, second);
  RunFor(1);
  EXPECT_TRUE(Healths(enemy).empty()) << "killed";
  EXPECT_EQ(total("reward"), 1) << "one kill, paid once";
  for (Machine* m : All()) EXPECT_EQ(Count(traces[m], "killfeed"), 1) << m->world->name() << ": one line for the kill";
  RunFor(2);

  // The host's ally tank at 1 on every copy, repaired by 3 the moment Ayşe's 1.5 leaves.
  row += 10;
  GameObject* o = host->room().Instantiate("Ally Tank", Vec3(Vec2{Column(Kind::HostsTurret), row + 5}), 0);
  auto* ally = o->GetComponent<AllyTank>();
  RunFor(0.3);
  ally->SetEnabled(false);  // it stands still and holds its fire
  const int view = ally->PV->ViewID();
  Fire(shell, Kind::HostsTurret, ally->currentHealth - 1);
  RunFor(1);
  ASSERT_EQ(Healths(view), std::vector<float>(GetParam(), 1.0f));
  traces.clear();
  ally->Heal(3);
  Fire(shell, Kind::HostsTurret, 1.5f);
  RunFor(1);
  EXPECT_EQ(Healths(view), std::vector<float>(GetParam(), 2.5f)) << "it lived";
  EXPECT_EQ(total("reward"), 0) << "no friendly-fire penalty";
  EXPECT_EQ(total("killfeed"), 0) << "no line for an ally that lived";
}

// An atom bomb's blast on a unit the host owns is judged there too: Ayşe's blast and another
// machine's shell killing one enemy at once were both named, and the shell's shooter paid.
TEST_P(ShellHitsTest, TheHostJudgesABlastsKillAsAShells) {
  const Munition shell = Munitions().front();
  Machine* other = victimOwner;
  PlayerController* second = Tank(*other, {-30, 0});
  row += 10;
  const int enemy = Spawn(Kind::HostsEnemyTank);
  Fire(shell, Kind::HostsEnemyTank, Healths(enemy).front() - 2);
  RunFor(1);
  traces.clear();
  // The bomb bursts 1.25 s after it lands; the shell is fired to reach the enemy with it.
  GameObject& drop = shooter->world->CreateObject("Drop");
  drop.transform().SetPosition({Column(Kind::HostsEnemyTank), row + 5, 0});
  ASSERT_NE(shooterTank->Atom("AtomBomb", drop.transform(), 2, 3, 1, kTargets, &shooterTank->transform()), nullptr);
  RunFor(1.2);
  Fire(shell, Kind::HostsEnemyTank, 2, other, second);
  RunFor(4);
  EXPECT_TRUE(Healths(enemy).empty()) << "killed";
  std::string killer;
  for (Machine* m : All()) {
    EXPECT_EQ(Count(traces[m], "killfeed"), 1) << m->world->name() << ": one line for the kill";
    for (auto& e : traces[m])
      if (e["event"] == "killfeed") killer = e["killer"].get<std::string>();
  }
  int rewards = 0;
  for (Machine* m : All()) rewards += Count(traces[m], "reward");
  // The bomb pays nothing; the shell pays its shooter when its hit is the kill.
  EXPECT_EQ(rewards, killer == "Ayşe" ? 0 : 1) << killer;
}

// The host leaves with a hit asked of it, so no answer ever comes: the shooter pays and names
// nothing, and its hidden shell goes after the wait instead of staying for good.
TEST_P(ShellHitsTest, AHitNobodyJudgesPaysNothingAndItsShellGoes) {
  Spawn(Kind::HostsEnemyTank);
  traces.clear();
  Fire(Munitions().front(), Kind::HostsEnemyTank, 1000);
  host->room().LeaveRoom();
  int shell = 0;
  for (auto& e : traces[shooter])
    if (e["event"] == "spawn" && e["template"] == "PlayerBullet") shell = e["view"].get<int>();
  ASSERT_NE(shell, 0);
  RunFor(zirh::Munition::kVerdictWait - 1);
  int asked = 0;
  for (auto& e : traces[shooter]) asked += e["event"] == "rpc" && e["name"] == "RPC_Hit";
  EXPECT_EQ(asked, 1) << "the hit was asked of the host";
  EXPECT_NE(shooter->room().Find(shell), nullptr) << "still waiting";
  RunFor(2);
  EXPECT_EQ(shooter->room().Find(shell), nullptr) << "gone after the wait";
  EXPECT_EQ(Count(traces[shooter], "reward"), 0);
  EXPECT_EQ(Count(traces[shooter], "killfeed"), 0);
}

INSTANTIATE_TEST_SUITE_P(Machines, ShellHitsTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param); });

}  // namespace shell_hits_test
}  // namespace zirh::test
