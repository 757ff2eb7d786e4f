// The enemy turret.
#include "ai/enemy_turret.h"

#include "platform/scene/type_builder.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

void EnemyTurret::Describe(TypeBuilder<EnemyTurret>&) {}
ZIRH_REGISTER_COMPONENT(EnemyTurret, Turret)

std::string_view EnemyTurret::UnitTag() const { return Tags::EnemyTurret; }

}  // namespace zirh
