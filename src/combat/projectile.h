// Projectile: the shell. Flies straight after its launch and resolves its first collision; the
// homing missile and the atom bomb derive from it. Bullet is the shell component of the shell
// templates.
#pragma once

#include <string>

#include "combat/combat_vocabulary.h"
#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Rigidbody2D;

class Projectile : public Component {
  ZIRH_COMPONENT(Projectile)
 public:
  Ref<NetworkView> PV;
  Ref<Rigidbody2D> rb;
  float lifeTime = 5;
  float damage = 0;
  bool hit = false;
  Ref<Transform> owner;
  std::string ownerTag;
  std::string enemyTank{UnitNames::EnemyTank};
  std::string enemyTurret{UnitNames::EnemyTurret};
  std::string allyTank{UnitNames::AllyTank};
  std::string allyTurret{UnitNames::AllyTurret};
  std::string base_{UnitNames::Base};

  virtual void CreateKillfeed(const std::string& name1, const std::string& icon, const std::string& name2);
  Sequence LateDestroy(float time);
  void RPC_CreateKillfeed(std::string name1, std::string icon, std::string name2);
  void RPC_Destroy(int id);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
};

class Bullet : public Projectile {
  ZIRH_COMPONENT(Bullet)
};

}  // namespace zirh
