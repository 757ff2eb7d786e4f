// The turrets' health and damage.
#include "ai/turret.h"

#include "combat/health_bar.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void Turret::Describe(TypeBuilder<Turret>& t) {
  t.Field("healthBar", &Turret::healthBar)
      .Field("maxHealth", &Turret::maxHealth)
      .Rpc("RPC_TakeDamage", &Turret::RPC_TakeDamage);
}
ZIRH_REGISTER_COMPONENT(Turret, Shooter)

void Turret::OnCreate() { PV = Ref<NetworkView>(GetComponent<NetworkView>()); }

void Turret::OnFirstFrame() {
  currentHealth = maxHealth;
  if (healthBar) healthBar->SetMaxHealth(maxHealth);
}

// The owner's death (remains, counts) is not handled yet: a turret at or below 0 stays in place.
void Turret::RPC_TakeDamage(float damage) { ApplyDamage(damage); }

}  // namespace zirh
