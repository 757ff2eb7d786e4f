// Finding the unit a munition hits, and the receiver sides of the damage and heal pattern.
#include "combat/damageable.h"

#include "combat/health_bar.h"
#include "platform/scene/game_object.h"

namespace zirh {

Damageable* Damageable::Of(const GameObject& object) { return Of(object, object.tag); }

Damageable* Damageable::Of(const GameObject& object, std::string_view tag) {
  for (const auto& component : object.components())
    if (auto* unit = dynamic_cast<Damageable*>(component.get()); unit && unit->UnitTag() == tag) return unit;
  return nullptr;
}

bool Damageable::ApplyDamage(float damage) { return ReceiveDamage(currentHealth, healthBar.get(), damage, OwnedHere()); }

bool Damageable::ApplyEveryDamage(float damage) {
  return ReceiveDamageUnguarded(currentHealth, healthBar.get(), damage, OwnedHere());
}

void Damageable::ApplyHeal(float heal) { ReceiveHeal(currentHealth, maxHealth, healthBar.get(), heal, OwnedHere()); }

}  // namespace zirh
