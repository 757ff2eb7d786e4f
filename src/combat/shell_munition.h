// ShellMunition: what the shell and the piercing shell share on top of a munition: the hit flag,
// the names a killfeed line gives each kind of victim, and the room host's removal of the
// destructible scenery they hit.
#pragma once

#include <string>

#include "combat/munition.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

class ShellMunition : public Munition {
  ZIRH_COMPONENT(ShellMunition)
 public:
  // Set on a hit; cleared when the hit counts as a miss.
  bool hit = false;
  std::string enemyTank{UnitNames::EnemyTank};
  std::string enemyTurret{UnitNames::EnemyTurret};
  std::string allyTank{UnitNames::AllyTank};
  std::string allyTurret{UnitNames::AllyTurret};
  std::string base_{UnitNames::Base};

  // Sent to the room host by a machine that is not the host: removes the destructible object of
  // that view id.
  void RPC_Destroy(int id);
};

}  // namespace zirh
