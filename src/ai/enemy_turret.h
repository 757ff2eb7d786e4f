// EnemyTurret: the enemy side's stationary gun. One that fires the boss's shells stays out of the
// enemy count, so a match can be won without destroying it.
#pragma once

#include "ai/turret.h"

namespace zirh {

class EnemyTurret : public Turret {
  ZIRH_COMPONENT(EnemyTurret)
 public:
  // A boss turret: rockets and atom bombs do not hurt it.
  bool isBoss = false;

  std::string_view UnitTag() const override;
  // A boss turret by its health (isBossTurret) or by this setting.
  bool IsBoss() const override { return isBoss || isBossTurret; }

 protected:
  std::string_view ShotTemplate(BulletType kind) const override;
  bool SparesHiddenPlayers() const override { return true; }
  // Turrets with the boss's bullets stand outside the enemy count.
  std::optional<HeadCount::Side> CountedAs() const override;
  std::string_view Remains() const override;
};

}  // namespace zirh
