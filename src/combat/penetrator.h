// Penetrator: the piercing shell, which passes through what it hits until its lifetime ends.
#pragma once

#include <string>
#include <vector>

#include "combat/combat_vocabulary.h"
#include "combat/shooter.h"
#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Rigidbody2D;

class Penetrator : public Component {
  ZIRH_COMPONENT(Penetrator)
 public:
  TagList targetTags = MakeTagList();
  std::vector<Ref<GameObject>> targets;
  float moveSpeed = 0;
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

  Sequence LateDestroy(float time);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
};

}  // namespace zirh
