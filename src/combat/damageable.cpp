// Finding the unit a munition hits, and the receiver sides of the damage and heal pattern.
#include "combat/damageable.h"

#include "combat/health_bar.h"

namespace zirh {

Damageable* Damageable::Of(const GameObject& object) { return Of(object, object.tag); }

Damageable* Damageable::Of(const GameObject& object, std::string_view kind) {
  for (const auto& component : object.components())
    if (auto* unit = dynamic_cast<Damageable*>(component.get()); unit && unit->Kind() == kind) return unit;
  return nullptr;
}

bool Damageable::ApplyDamage(float damage, bool owned) {
  return ReceiveDamage(currentHealth, healthBar.get(), damage, owned);
}

bool Damageable::ApplyEveryDamage(float damage, bool owned) {
  return ReceiveDamageUnguarded(currentHealth, healthBar.get(), damage, owned);
}

void Damageable::ApplyHeal(float heal, bool owned) { ReceiveHeal(currentHealth, maxHealth, healthBar.get(), heal, owned); }

}  // namespace zirh
