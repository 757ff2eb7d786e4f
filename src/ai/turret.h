// Turret: what the enemy and ally turrets share: their health and their side of the damage pattern.
#pragma once

#include "combat/damageable.h"
#include "combat/shooter.h"
#include "platform/net/network_view.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Turret : public Shooter, public DamageableUnit<Turret> {
  ZIRH_COMPONENT(Turret)
 public:
  Ref<NetworkView> PV;

  Turret() : DamageableUnit(2) {}

  void RPC_TakeDamage(float damage);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
};

}  // namespace zirh
