// Rocket: the ally units' munition that explodes at its first collision and damages the enemies
// around it.
#pragma once

#include <string>

#include "combat/shell_munition.h"

namespace zirh {

class Rocket : public ShellMunition {
  ZIRH_COMPONENT(Rocket)
 public:
  float explosionRange = 1;

  // Any collision sets it off, whatever was hit.
  void OnCollisionEnter(const Collision2D& collision) override;
  // The killfeed names the ally turret as the killer, also for an ally tank's rocket.
  void SettleKill(const std::string& victimTag) override;

 private:
  bool exploded_ = false;  // a rocket bounces: later contacts before the removal lands are ignored
};

}  // namespace zirh
