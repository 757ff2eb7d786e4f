// EnemyTurret: the enemy side's stationary gun.
#pragma once

#include "ai/turret.h"

namespace zirh {

class EnemyTurret : public Turret {
  ZIRH_COMPONENT(EnemyTurret)
 public:
  std::string_view UnitTag() const override;
};

}  // namespace zirh
