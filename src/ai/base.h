// Base: the ally base of the base-defence map, a structure with health that the enemy's munitions
// can destroy.
#pragma once

#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class HealthBar;

class Base : public Component {
  ZIRH_COMPONENT(Base)
 public:
  Ref<HealthBar> healthBar;
  float maxHealth = 20;
  float currentHealth = 0;
  Ref<NetworkView> PV;

  // Applied on every copy; the caller's copy has applied it when the call returns.
  void TakeDamage(float damage);

  void RPC_TakeDamage(float damage);
  // The owner's death: the match controller forgets the base and the base leaves every machine.
  void Die();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
};

}  // namespace zirh
