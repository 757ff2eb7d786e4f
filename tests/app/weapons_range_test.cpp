// Every tank kind with every bullet kind it may fire, played as a player does: a headless game in
// a room on a real zirh-server (the garage's bullet choice counts online only), a small range
// with a "Lvl 1 Enemy" 10 units ahead, the fire key held from a script. The enemy dies within
// what the tank's figures allow, and the trace shows the munition, the damage and the killfeed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/content_overlay.h"
#include "app/run_process.h"
#include "app/server_process.h"

namespace zirh::test {
namespace weapons_range_test {

namespace fs = std::filesystem;

struct Case {
  std::string selection, bullet;
  std::string tank, munition;  // the template each should spawn
};

// The tank's figures from its template: the seconds a kill of `health` may take, counting the
// volleys it needs, the reloads between magazines and two seconds of flight.
double KillBound(const std::string& tank, double health) {
  std::ifstream in(fs::path(ZIRH_SOURCE_DIR) / "content" / "templates" / (tank + ".json"));
  const nlohmann::json pc = nlohmann::json::parse(in)["set"]["PlayerController"];
  const int volleys = static_cast<int>(std::ceil(health / pc["bulletDamage"].get<double>()));
  return volleys / pc["fireRate"].get<double>() +
         pc["reloadTime"].get<double>() * (volleys / pc["magazineSize"].get<int>() + 1) + 2;
}

TEST(WeaponsRangeTest, EveryTankAndBulletKindKillsTheEnemyAhead) {
  const std::string balanced = "<color=#429fde>Dengeli Tank</color>", spray = "<color=#2ecc70>Taramalı Tank</color>",
                    strong = "<color=#e74d3c>Güçlü Tank</color>", fast = "<color=#f4e2b5>Hızlı Tank</color>",
                    doubleShot = "<color=#429fde>Çift Atış</color>", ally = "<color=#37D052>Müttefik Tank</color>";
  const std::vector<Case> cases{
      {balanced, "Normal Mermi", "Tank-Blue", "PlayerBullet"},   {balanced, "Müttefik Mermisi", "Tank-Blue", "AllyBullet"},
      {balanced, "Füze Mermi", "Tank-Blue", "PlayerMissile"},    {balanced, "Delici Mermi", "Tank-Blue", "Penetrator"},
      {spray, "Normal Mermi", "Tank-Green", "PlayerBullet"},     {spray, "Delici Mermi", "Tank-Green", "Penetrator"},
      {strong, "Normal Mermi", "Tank-Red", "PlayerBullet"},      {strong, "Füze Mermi", "Tank-Red", "PlayerMissile"},
      {fast, "Normal Mermi", "Tank-White", "PlayerBullet"},      {fast, "Müttefik Mermisi", "Tank-White", "AllyBullet"},
      {"Gelişmiş Tank", "Normal Mermi", "Tank-Op", "Penetrator"}, {doubleShot, "Delici Mermi", "Tank-DShooter", "Penetrator"},
      {ally, "Müttefik Mermisi", "Tank-Ally", "AllyBullet"},
  };
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << "zirh-server did not start; see " << server.dir / "server.log";
  // BaseDefense is the one map that puts the player's tank at the origin: the range takes its name.
  const fs::path content = ContentOverlay(server.dir, "app/weapons_range/scenes");
  const fs::path script = server.dir / "fire.jsonl";
  std::ofstream(script) << R"({"await": {"event": "scene", "name": "BaseDefense"}, "within": 60})" "\n"
                        << R"({"at": 0.5, "key": "Space", "down": true})" "\n"
                        << R"({"await": {"event": "killfeed"}, "within": 60})" "\n";

  // One game a case, all at once, each in a room of its own.
  std::vector<ProcessResult> runs(cases.size());
  std::vector<std::thread> games;
  for (size_t i = 0; i < cases.size(); ++i)
    games.emplace_back([&, i] {
      runs[i] = RunProcess(server.Game("range") + " --online --nick Oyuncu --create-room Poligon" + std::to_string(i) +
                           " --start BaseDefense --wait-players 1 --frame-time 0.02 --content " + content.string() +
                           " --tank '" + cases[i].selection + "' --bullet '" + cases[i].bullet + "' --input " +
                           script.string() + " --trace -");
    });
  for (auto& g : games) g.join();

  const double enemyHealth = 4;  // "Lvl 1 Enemy"
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.tank + " firing " + c.bullet);
    ASSERT_EQ(runs[i].exitCode, 0) << runs[i].err;
    double firstShot = -1, killedAt = -1, damage = 0;
    bool tank = false;
    int killfeedRows = 0;
    for (auto& e : Lines(runs[i].out)) {
      if (e["event"] == "spawn" && e["template"] == c.tank) tank = true;
      if (e["event"] == "spawn" && e["template"] == c.munition && firstShot < 0) firstShot = e["t"];
      // Scene objects (the enemy) have view ids below the players' ranges.
      if (e["event"] == "rpc" && e["name"] == "RPC_TakeDamage" && e["view"].get<int>() < 1000000)
        damage += e["args"][0].get<double>();
      if (e["event"] == "rpc" && e["name"] == "RPC_CreateKillfeed" &&
          e["args"] == nlohmann::json{"Oyuncu", "Player Bullet", "<color=#e74c3c>Düşman Tankı</color>"})
        ++killfeedRows;
      if (e["event"] == "killfeed" && killedAt < 0) killedAt = e["t"];
    }
    EXPECT_TRUE(tank);
    ASSERT_GE(firstShot, 0) << "no " << c.munition << " was fired";
    EXPECT_GE(damage, enemyHealth);
    EXPECT_EQ(killfeedRows, 1);
    ASSERT_GE(killedAt, 0);
    EXPECT_LE(killedAt - firstShot, KillBound(c.tank, enemyHealth));
  }
}

}  // namespace weapons_range_test
}  // namespace zirh::test
