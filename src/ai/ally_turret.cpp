// The ally turret.
#include "ai/ally_turret.h"

#include "platform/scene/type_builder.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

void AllyTurret::Describe(TypeBuilder<AllyTurret>&) {}
ZIRH_REGISTER_COMPONENT(AllyTurret, Turret)

std::string_view AllyTurret::UnitTag() const { return Tags::AllyTurret; }

}  // namespace zirh
