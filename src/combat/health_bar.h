// HealthBar: the bar on a unit's floating canvas, and the damage and heal message pattern every
// destroyable unit follows.
#pragma once

#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Slider;

class HealthBar : public Component {
  ZIRH_COMPONENT(HealthBar)
 public:
  Ref<Slider> slider;
  Ref<NetworkView> PV;

  // A full bar of that maximum.
  void SetMaxHealth(float health);
  void SetHealth(float health);

 protected:
  void OnCreate() override;
};

// The receiver side of "RPC_TakeDamage" for a unit's copy. Returns true when this owned copy has
// just died and must run its death handling. An owned copy already at or below 0 ignores the call,
// so the owner decides death once; other copies keep subtracting.
bool ReceiveDamage(float& currentHealth, HealthBar* bar, float damage, bool owned);
// The same without the owner's guard (the ally base applies every hit).
bool ReceiveDamageUnguarded(float& currentHealth, HealthBar* bar, float damage, bool owned);
// The receiver side of "RPC_Heal": the bar shows at most the maximum; only the owned copy clamps
// its health, so other copies keep the unclamped sum.
void ReceiveHeal(float& currentHealth, float maxHealth, HealthBar* bar, float heal, bool owned);

}  // namespace zirh
