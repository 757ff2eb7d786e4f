// AllyTankHeal: the repair sensor of an ally tank, which heals its tank while the tank stands on
// the repair land and uses up the land's counter at the same rate.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class AllyTank;

class AllyTankHeal : public Component {
  ZIRH_COMPONENT(AllyTankHeal)
 public:
  Ref<AllyTank> self;

 protected:
  void OnTriggerStay(Collider2D& other) override;

 private:
  double healedAt_ = -1;  // the game time of the physics step of the last repair
};

}  // namespace zirh
