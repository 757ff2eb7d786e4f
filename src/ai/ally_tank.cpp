// The ally tank's data and the shots it fires.
#include "ai/ally_tank.h"

#include "combat/health_bar.h"
#include "platform/scene/type_builder.h"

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

void AllyTank::TakeDamage(float _damage) {
  if (PV) PV->RPC("RPC_TakeDamage", RpcTarget::All, _damage);
  else RPC_TakeDamage(_damage);
}

// The owner's death (the ally count, the wreck, the removal) is not handled yet.
void AllyTank::RPC_TakeDamage(float _damage) { ReceiveDamage(currentHealth, nullptr, _damage, IsOwned()); }

}  // namespace zirh
