// The ally base's health and damage.
#include "ai/base.h"

#include "combat/health_bar.h"

namespace zirh {

void Base::Describe(TypeBuilder<Base>& t) {
  t.Field("healthBar", &Base::healthBar)
      .Field("maxHealth", &Base::maxHealth)
      .Rpc("RPC_TakeDamage", &Base::RPC_TakeDamage);
}
ZIRH_REGISTER_COMPONENT(Base, Component)

void Base::OnCreate() { PV = Ref<NetworkView>(GetComponent<NetworkView>()); }

void Base::OnFirstFrame() {
  currentHealth = maxHealth;
  if (healthBar) healthBar->SetMaxHealth(maxHealth);
}

void Base::TakeDamage(float damage) {
  if (PV) PV->RPC("RPC_TakeDamage", RpcTarget::All, damage);
  else RPC_TakeDamage(damage);
}

// Every hit counts, also below 0. The owner's death (the base's removal) is not handled yet.
void Base::RPC_TakeDamage(float damage) {
  ReceiveDamageUnguarded(currentHealth, healthBar.get(), damage, PV && PV->IsMine());
}

}  // namespace zirh
