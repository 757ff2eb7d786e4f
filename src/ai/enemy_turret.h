// EnemyTurret: the enemy side's stationary gun.
#pragma once

#include "ai/turret.h"

namespace zirh {

class EnemyTurret : public Turret {
  ZIRH_COMPONENT(EnemyTurret)
 public:
  // A boss turret: rockets and atom bombs do not hurt it.
  bool isBoss = false;

  std::string_view UnitTag() const override;
  bool IsBoss() const override { return isBoss; }
};

}  // namespace zirh
