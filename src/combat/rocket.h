// Rocket: the ally units' munition that explodes at its first collision and damages the enemies
// around it.
#pragma once

#include "combat/munition.h"

namespace zirh {

class Rocket : public Munition {
  ZIRH_COMPONENT(Rocket)
 public:
  float explosionRange = 1;
};

}  // namespace zirh
