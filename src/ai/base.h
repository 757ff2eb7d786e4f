// Base: the ally base of the base-defence map, a structure with health that the enemy's munitions
// can destroy.
#pragma once

#include "combat/damageable.h"
#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Base : public Component, public DamageableUnit<Base> {
  ZIRH_COMPONENT(Base)
 public:
  Ref<NetworkView> PV;

  Base() : DamageableUnit(20) {}

  std::string_view UnitTag() const override;

  void RPC_TakeDamage(float damage);
  // The owner's death: the match controller forgets the base and the base leaves every machine.
  void Die();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
};

}  // namespace zirh
