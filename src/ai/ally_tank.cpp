// The ally tank's data and the shots it fires.
#include "ai/ally_tank.h"

#include "platform/scene/type_builder.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

void AllyTank::Describe(TypeBuilder<AllyTank>& t) {
  t.Field("isBot", &AllyTank::isBot)
      .Field("maxHealth", &AllyTank::maxHealth)
      .Rpc("RPC_TakeDamage", &AllyTank::RPC_TakeDamage);
}
ZIRH_REGISTER_COMPONENT(AllyTank, AiTank)

void AllyTank::OnFirstFrame() { currentHealth = maxHealth; }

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

std::string_view AllyTank::UnitTag() const { return Tags::AllyTank; }

void AllyTank::KilledBy(Transform*) {
  if (isBot) myPlayer = {};
}

// The owner's death (the ally count, the wreck, the removal) is not handled yet.
void AllyTank::RPC_TakeDamage(float _damage) { ApplyDamage(_damage); }

}  // namespace zirh
