// The health bar and the damage and heal pattern.
#include "combat/health_bar.h"

#include <algorithm>

#include "platform/scene/type_builder.h"
#include "platform/widgets/slider.h"

namespace zirh {

// Shows a unit's health on a slider and holds the arithmetic for damage and healing. The free
// functions change the caller's health and move the bar if there is one, so a unit without a bar
// works too. Their owned flag decides which copy reports a death or clamps a heal.
void HealthBar::Describe(TypeBuilder<HealthBar>& t) {
  t.Field("slider", &HealthBar::slider)
      .Operation("SetMaxHealth", &HealthBar::SetMaxHealth)
      .Operation("SetHealth", &HealthBar::SetHealth);
}
ZIRH_REGISTER_COMPONENT(HealthBar, Component)

void HealthBar::OnCreate() {
  PV = Ref<NetworkView>(GetComponent<NetworkView>());
  if (!slider) slider = Ref<Slider>(GetComponent<Slider>());
}

void HealthBar::SetMaxHealth(float health) {
  if (!slider) return;
  slider->maxValue = health;
  slider->SetValue(slider->maxValue);
}

void HealthBar::SetHealth(float health) {
  if (slider) slider->SetValue(health);
}

bool ReceiveDamageUnguarded(float& currentHealth, HealthBar* bar, float damage, bool owned) {
  if (bar && bar->slider) bar->slider->SetValue(currentHealth - damage);
  currentHealth -= damage;
  // Health 30 hit for 50 becomes -20: true on the owner's copy, false on others.
  return currentHealth <= 0 && owned;
}

bool ReceiveDamage(float& currentHealth, HealthBar* bar, float damage, bool owned) {
  if (owned && currentHealth <= 0) return false;
  return ReceiveDamageUnguarded(currentHealth, bar, damage, owned);
}

void ReceiveHeal(float& currentHealth, float maxHealth, HealthBar* bar, float heal, bool owned) {
  // With 90 of 100 and a heal of 20, the bar shows 100 everywhere, while health becomes 100 on the
  // owner's copy and 110 elsewhere.
  if (bar && bar->slider) bar->slider->SetValue(std::min(currentHealth + heal, maxHealth));
  currentHealth += heal;
  if (owned && currentHealth > maxHealth) currentHealth = maxHealth;
}

}  // namespace zirh
