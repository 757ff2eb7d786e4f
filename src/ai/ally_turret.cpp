// The ally turret.
#include "ai/ally_turret.h"

#include "platform/scene/type_builder.h"

namespace zirh {

void AllyTurret::Describe(TypeBuilder<AllyTurret>&) {}
ZIRH_REGISTER_COMPONENT(AllyTurret, Turret)

}  // namespace zirh
