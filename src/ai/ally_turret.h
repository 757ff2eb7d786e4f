// AllyTurret: the ally side's stationary gun.
#pragma once

#include "ai/turret.h"

namespace zirh {

class AllyTurret : public Turret {
  ZIRH_COMPONENT(AllyTurret)
 public:
  std::string_view UnitTag() const override;
};

}  // namespace zirh
