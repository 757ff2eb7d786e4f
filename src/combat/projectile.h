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
  // The first collision: damages what was hit and settles a kill, leaves an explosion, and the
  // owned shell is removed on every machine.
  void OnCollisionEnter(const Collision2D& collision) override;
  Sequence LateDestroy(float time);
  void RPC_CreateKillfeed(std::string name1, std::string icon, std::string name2);
  void RPC_Destroy(int id);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  bool resolved_ = false;  // later contacts before the removal lands are ignored
};

class Bullet : public Projectile {
  ZIRH_COMPONENT(Bullet)
};

}  // namespace zirh
