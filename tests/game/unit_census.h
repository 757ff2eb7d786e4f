// The units alive on one machine, as the head counts should count them.
#pragma once

#include "ai/ally_tank.h"
#include "ai/ally_turret.h"
#include "ai/enemy_tank.h"
#include "ai/enemy_turret.h"
#include "platform/scene/world.h"
#include "player/player_controller.h"

namespace zirh::test {

struct UnitCensus {
  int allies = 0, enemies = 0;
  int dead = 0;  // units at 0 health still on the map
};

inline UnitCensus TakeCensus(World& world) {
  UnitCensus a;
  for (GameObject* o : world.RootObjects()) {
    if (o->pendingDestroy()) continue;
    for (const auto& c : o->components()) {
      auto* unit = dynamic_cast<Damageable*>(c.get());
      if (!unit) continue;
      if (unit->currentHealth <= 0) ++a.dead;
      if (dynamic_cast<PlayerController*>(unit) || dynamic_cast<AllyTank*>(unit) || dynamic_cast<AllyTurret*>(unit))
        ++a.allies;
      else if (dynamic_cast<EnemyTank*>(unit)) ++a.enemies;
      else if (auto* turret = dynamic_cast<EnemyTurret*>(unit); turret && turret->defaultBullet != AiBulletType::Boss)
        ++a.enemies;
    }
  }
  return a;
}

}  // namespace zirh::test
