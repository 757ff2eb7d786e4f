// The ally turret.
#include "ai/ally_turret.h"

namespace zirh {

void AllyTurret::Describe(TypeBuilder<AllyTurret>&) {}
ZIRH_REGISTER_COMPONENT(AllyTurret, Turret)

}  // namespace zirh
