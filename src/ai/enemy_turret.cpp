// The enemy turret's shots, count and remains.
#include "ai/enemy_turret.h"

#include "match/game_manager.h"
#include "platform/scene/world.h"
#include "platform/scene/type_builder.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

void EnemyTurret::Describe(TypeBuilder<EnemyTurret>& t) { t.Field("isBoss", &EnemyTurret::isBoss); }
ZIRH_REGISTER_COMPONENT(EnemyTurret, Turret)

std::string_view EnemyTurret::UnitTag() const { return Tags::EnemyTurret; }

std::string_view EnemyTurret::ShotTemplate(BulletType kind) const {
  switch (kind) {
    case BulletType::Enemy: return Templates::EnemyBullet;
    case BulletType::Boss: return Templates::EnemyBossBullet;
    // Ally and Missile land here too: this side has no template for them, so the name comes back
    // empty.
    default: return {};
  }
}

std::optional<HeadCount::Side> EnemyTurret::CountedAs() const {
  // The bullet kind alone decides: a turret with isBoss set that fires Enemy bullets is still
  // counted.
  if (defaultBullet == BulletType::Boss) return std::nullopt;
  return HeadCount::Side::Enemy;
}

// Goes by isBossTurret, not IsBoss(): with only isBoss set, the turret leaves the barricade.
std::string_view EnemyTurret::Remains() const { return isBossTurret ? Templates::TurretHull1 : Templates::TurretBarricade; }

}  // namespace zirh
