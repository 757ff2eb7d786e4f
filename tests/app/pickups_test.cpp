// Drops, bushes, mines, health crates and repair land as a player meets them, in headless games
// on small test scenes (tests/app/pickups/scenes) driven by scripts: each drop gives its effect
// for its time and ends by itself, a bush hides the tank from an enemy until it fires, a mine
// hurts once, a health crate heals once, the repair land heals while its counter lasts.
//
// The scenes take the names of maps whose spawn puts the tank at x = 0 for the seeds below, with
// the crate, the pick-ups and the bush straight ahead; the drop a crate gives is the seed's draw.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/content_overlay.h"
#include "app/run_process.h"

namespace zirh::test {
namespace pickups_test {

namespace fs = std::filesystem;

struct PickupsTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("zirh-pickups-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path content;
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    content = ContentOverlay(dir, "app/pickups/scenes");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Script(const std::string& name, const std::string& lines) {
    std::ofstream(dir / name) << lines;
    return (dir / name).string();
  }
  ProcessResult Play(const std::string& scene, int seed, const std::string& script, const std::string& tank = "") {
    return RunProcess(std::string(ZIRH_EXE) + " --headless --frame-time 0.02 --seed " + std::to_string(seed) + " --scene " +
                      scene + " --content " + content.string() + (tank.empty() ? "" : " --tank '" + tank + "'") +
                      " --input " + script + " --trace -");
  }
};

// The first event with these keys, or null.
nlohmann::json First(const std::vector<nlohmann::json>& trace, const nlohmann::json& keys, double after = -1) {
  for (const auto& e : trace) {
    if (e["t"].get<double>() <= after) continue;
    bool all = true;
    for (auto& [k, v] : keys.items()) all = all && e.contains(k) && e[k] == v;
    if (all) return e;
  }
  return nullptr;
}

double TimeOf(const nlohmann::json& e) { return e.is_null() ? -1 : e["t"].get<double>(); }

int Count(const std::vector<nlohmann::json>& trace, const nlohmann::json& keys, double from, double to) {
  int n = 0;
  for (const auto& e : trace) {
    const double t = e["t"];
    bool all = t > from && t <= to;
    for (auto& [k, v] : keys.items()) all = all && e.contains(k) && e[k] == v;
    n += all;
  }
  return n;
}

TEST_F(PickupsTest, EachDropGivesItsEffectForItsTimeAndEndsByItself) {
  struct Drop {
    int seed;
    std::string kind;
    double seconds;
    std::string shows;  // what the drop spawns while it lasts
    std::string ends;   // the event that ends it
  };
  const std::vector<Drop> drops{
      {9, "Space Ship", 20, "Space-Ship", "drop end"},   {5, "War Plane", 15, "AtomBomb", "drop end"},
      {30, "Missile", 30, "PlayerMissile", "drop end"},  {16, "Penetrator", 25, "Penetrator", "drop end"},
      {27, "Auto Turret", 20, "Auto-Turret", "turret set down"},
  };
  // Drive into the crate ahead, then hold fire through the drop and a little after it.
  const std::string script = Script("drop.jsonl", R"({"at": 0.2, "key": "Up", "down": true}
{"await": {"event": "drop"}, "within": 5}
{"key": "Up", "down": false}
{"key": "Space", "down": true}
{"await": {"event": "drop end"}, "within": 40}
{"at": 2, "key": "Space", "down": false}
)");
  std::vector<ProcessResult> runs(drops.size());
  std::vector<std::thread> games;
  for (size_t i = 0; i < drops.size(); ++i)
    games.emplace_back([&, i] {
      // The turret's end is its setting down; its script waits for that instead.
      std::string own = script;
      if (drops[i].ends != "drop end") {
        std::ifstream in(script);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        text.replace(text.find("\"drop end\""), 10, "\"" + drops[i].ends + "\"");
        own = Script("drop" + std::to_string(i) + ".jsonl", text);
      }
      runs[i] = Play("Defend", drops[i].seed, own);
    });
  for (auto& g : games) g.join();

  for (size_t i = 0; i < drops.size(); ++i) {
    const Drop& d = drops[i];
    SCOPED_TRACE(d.kind + " (seed " + std::to_string(d.seed) + ")");
    ASSERT_EQ(runs[i].exitCode, 0) << runs[i].err;
    auto trace = Lines(runs[i].out);
    auto got = First(trace, {{"event", "drop"}});
    ASSERT_FALSE(got.is_null());
    ASSERT_EQ(got["kind"], d.kind) << "the seed draws another drop now: pick a seed that gives " << d.kind;
    EXPECT_EQ(got["seconds"].get<double>(), d.seconds);
    const double from = TimeOf(got), to = TimeOf(First(trace, {{"event", d.ends}}));
    EXPECT_NEAR(to - from, d.seconds, 0.05) << "the drop lasts its time and ends by itself";
    EXPECT_GE(Count(trace, {{"event", "spawn"}, {"template", d.shows}}, from - 0.01, to), 1) << d.shows;
    if (d.shows == "PlayerMissile" || d.shows == "Penetrator") {
      // The tank's own shells again once the drop is over.
      EXPECT_EQ(Count(trace, {{"event", "spawn"}, {"template", d.shows}}, to + 0.1, 1e9), 0);
      EXPECT_GE(Count(trace, {{"event", "spawn"}, {"template", "PlayerBullet"}}, to, 1e9), 1);
    }
    if (d.shows == "Space-Ship" || d.shows == "AtomBomb") {
      const std::string vehicle = d.shows == "AtomBomb" ? "War-Plane" : "Space-Ship";
      EXPECT_NEAR(TimeOf(First(trace, {{"event", "remove"}, {"template", vehicle}})), to, 0.05) << vehicle;
    }
  }
}

TEST_F(PickupsTest, MineHurtsOnceHealthCrateHealsOnceRepairLandHealsWhileItsCounterLasts) {
  // Ahead: a mine, a health crate, and repair land holding 1 health; the tank stops on the land.
  auto r = Play("BigWar", 5, Script("zones.jsonl", R"({"at": 0.2, "key": "Up", "down": true}
{"await": {"event": "rpc", "name": "RPC_DecreaseCount"}, "within": 10}
{"key": "Up", "down": false}
{"at": 5, "key": "Up", "down": false}
)"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto trace = Lines(r.out);
  auto tank = First(trace, {{"event", "spawn"}, {"template", "Tank-Blue"}});
  ASSERT_FALSE(tank.is_null());
  ASSERT_EQ(tank["position"][0], 0.0) << "the seed puts the tank elsewhere now: the scene wants it at x = 0";
  const int view = tank["view"];
  std::vector<double> damage, heals;
  double repaired = 0, used = 0, firstRepair = -1, lastRepair = 0;
  for (auto& e : trace) {
    if (e["event"] != "rpc") continue;
    if (e["name"] == "RPC_TakeDamage" && e["view"] == view) damage.push_back(e["args"][0]);
    if (e["name"] == "RPC_Heal" && e["view"] == view) {
      const double amount = e["args"][0];
      heals.push_back(amount);
      if (amount < 1) {
        repaired += amount;
        if (firstRepair < 0) firstRepair = e["t"];
        lastRepair = e["t"];
      }
    }
    if (e["name"] == "RPC_DecreaseCount") used += e["args"][0].get<double>();
  }
  EXPECT_EQ(damage, std::vector<double>{3}) << "the mine hurts once, by the tank's mine damage";
  EXPECT_EQ(std::count(heals.begin(), heals.end(), 1.0), 1) << "the health crate heals once";
  EXPECT_NEAR(repaired, 1, 0.02) << "the land gives what its counter holds";
  EXPECT_NEAR(used, repaired, 1e-3);
  // At 0.5 a second the counter lasts 2 s, though the tank stands on the land for 5 s.
  EXPECT_NEAR(lastRepair - firstRepair, 2, 0.1);
}

TEST_F(PickupsTest, BushHidesTheTankFromTheEnemyUntilItFires) {
  // The bot stays behind; the tank drives into the bush in the enemy's sight and range, waits,
  // then fires once.
  auto r = Play("Conqueror", 3, Script("bush.jsonl", R"({"at": 0.1, "click": "BotOrder"}
{"at": 0.3, "click": "Burda kal."}
{"at": 0.5, "key": "Up", "down": true}
{"await": {"event": "rpc", "name": "RPC_Offset", "args": ["InBush"]}, "within": 10}
{"key": "Up", "down": false}
{"at": 5, "key": "Space", "down": true}
{"at": 5.2, "key": "Space", "down": false}
{"at": 12, "key": "Space", "down": false}
)"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto trace = Lines(r.out);
  const double hidden = TimeOf(First(trace, {{"event", "rpc"}, {"name", "RPC_Offset"}, {"args", {"InBush"}}}));
  const double fired = TimeOf(First(trace, {{"event", "spawn"}, {"template", "PlayerBullet"}}, hidden));
  ASSERT_GT(hidden, 0);
  ASSERT_GT(fired, hidden);
  const nlohmann::json enemyShot = {{"event", "spawn"}, {"template", "EnemyBullet"}};
  EXPECT_GE(Count(trace, enemyShot, 0, hidden), 1) << "the enemy fires at the tank in the open";
  EXPECT_EQ(Count(trace, enemyShot, hidden, fired), 0) << "nor at the tank in the bush";
  EXPECT_GE(Count(trace, enemyShot, fired, fired + 6), 1) << "a shot from the bush gives the tank away";
}

}  // namespace pickups_test
}  // namespace zirh::test
