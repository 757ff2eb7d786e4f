// Turret: what the enemy and ally turrets share: their health and their side of the damage pattern.
#pragma once

#include "combat/shooter.h"
#include "platform/net/network_view.h"
#include "platform/scene/type_info.h"

namespace zirh {

class HealthBar;

class Turret : public Shooter {
  ZIRH_COMPONENT(Turret)
 public:
  Ref<HealthBar> healthBar;
  float maxHealth = 2;
  float currentHealth = 0;
  Ref<NetworkView> PV;

  // Applied on every copy; the caller's copy has applied it when the call returns.
  void TakeDamage(float damage);

  void RPC_TakeDamage(float damage);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
};

}  // namespace zirh
