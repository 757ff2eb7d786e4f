// The ally tank's data and the shots it fires.
#include "ai/ally_tank.h"

namespace zirh {

void AllyTank::Describe(TypeBuilder<AllyTank>& t) {
  t.Field("isBot", &AllyTank::isBot).Field("maxHealth", &AllyTank::maxHealth);
}
ZIRH_REGISTER_COMPONENT(AllyTank, AiTank)

std::string_view AllyTank::ShotTemplate(BulletType kind) const {
  switch (kind) {
    case BulletType::Ally: return Templates::AllyBullet;
    case BulletType::Enemy: return Templates::EnemyBullet;
    case BulletType::Missile: return Templates::AllyRocket;
    default: return {};
  }
}

float AllyTank::ShotDamage(std::string_view shotTemplate) const {
  return shotTemplate == Templates::AllyRocket ? 0 : damage;
}

}  // namespace zirh
