// Every tank kind with every bullet kind it may fire, against a "Lvl 1 Enemy" 10 units ahead:
// the fire key held, the enemy dies within what the tank's figures allow, and the trace shows the
// munition, the damage calls and the killfeed line.
#include <cmath>

#include "ai/enemy_tank.h"
#include "game/game_fixture.h"
#include "platform/input/input.h"
#include "player/player_controller.h"

namespace zirh::test {

struct TankWeaponsTest : GameFixture {};

TEST_F(TankWeaponsTest, EveryTankAndBulletKindKillsAnEnemyAhead) {
  struct Case {
    std::string tank, bullet, munition;
  } cases[] = {
      {"Tank-Blue", "Normal Mermi", "PlayerBullet"},   {"Tank-Blue", "Müttefik Mermisi", "AllyBullet"},
      {"Tank-Blue", "Füze Mermi", "PlayerMissile"},    {"Tank-Blue", "Delici Mermi", "Penetrator"},
      {"Tank-Green", "Normal Mermi", "PlayerBullet"},  {"Tank-Green", "Delici Mermi", "Penetrator"},
      {"Tank-Red", "Normal Mermi", "PlayerBullet"},    {"Tank-Red", "Füze Mermi", "PlayerMissile"},
      {"Tank-White", "Normal Mermi", "PlayerBullet"},  {"Tank-White", "Müttefik Mermisi", "AllyBullet"},
      {"Tank-Op", "Normal Mermi", "Penetrator"},       {"Tank-DShooter", "Delici Mermi", "Penetrator"},
      {"Tank-Ally", "Müttefik Mermisi", "AllyBullet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tank + " firing " + c.bullet);
    trace.clear();
    Start();
    auto& room = RoomService::Of(*world);
    auto* tank = room.Instantiate(c.tank, {0, 0, 0}, 0)->GetComponent<PlayerController>();
    auto* enemy = room.Instantiate("Lvl 1 Enemy", {0, 10, 0}, 180)->GetComponent<EnemyTank>();
    enemy->targetTags.clear();  // it stands and takes the fire
    enemy->canPlaceMine = false;
    Ref<EnemyTank> alive(enemy);
    world->RunFor(0.1);
    tank->defaultBullet = c.bullet;  // offline forces the normal shell: the garage's choice, online
    // The bound: the volleys the enemy's health needs at the tank's rate, with the reloads between
    // magazines and two seconds of flight.
    const int volleys = static_cast<int>(std::ceil(alive->maxHealth / tank->bulletDamage));
    const double bound = volleys / tank->fireRate + tank->reloadTime * (volleys / tank->magazineSize + 1) + 2;
    world->Service<Input>().PressKey("Space");
    double t = 0;
    while (alive && t < bound) {
      world->RunFor(0.1);
      t += 0.1;
    }
    world->Service<Input>().ReleaseKey("Space");
    EXPECT_FALSE(alive) << "still standing after " << bound << " s";
    int munitions = 0, hits = 0, lines = 0;
    for (auto& e : trace) {
      munitions += e["event"] == "spawn" && e["template"] == c.munition;
      hits += e["event"] == "rpc" && e["name"] == "RPC_TakeDamage";
      lines += e["event"] == "rpc" && e["name"] == "RPC_CreateKillfeed" && e["args"][0] == "Oyuncu" &&
               e["args"][1] == "Player Bullet" && e["args"][2] == "<color=#e74c3c>Düşman Tankı</color>";
    }
    EXPECT_GE(munitions, 1);
    EXPECT_GE(hits, 1);
    EXPECT_EQ(lines, 1) << "one line for one kill";
    ExpectNoErrors();
  }
}

}  // namespace zirh::test
