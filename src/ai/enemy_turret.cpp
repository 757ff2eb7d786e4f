// The enemy turret.
#include "ai/enemy_turret.h"

#include "platform/scene/type_builder.h"

namespace zirh {

void EnemyTurret::Describe(TypeBuilder<EnemyTurret>&) {}
ZIRH_REGISTER_COMPONENT(EnemyTurret, Turret)

}  // namespace zirh
