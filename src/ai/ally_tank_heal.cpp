// The ally tank's repair on the repair land.
#include "ai/ally_tank_heal.h"

#include "ai/ally_tank.h"
#include "ai/land.h"
#include "match/game_manager.h"
#include "platform/physics/collider_2d.h"
#include "platform/scene/world.h"
#include "vocabulary/combat_vocabulary.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void AllyTankHeal::Describe(TypeBuilder<AllyTankHeal>& t) { t.Field("self", &AllyTankHeal::self); }
ZIRH_REGISTER_COMPONENT(AllyTankHeal, Component)

// Every physics step in which the tank stands on the land. The counter used is the one the
// match controller holds, whichever repair area is touched: a map has one repair land.
void AllyTankHeal::OnTriggerStay(Collider2D& other) {
  if (!self || !self->IsOwned() || !other.gameObject().CompareTag(Tags::RepairLand)) return;
  if (self->currentHealth >= self->maxHealth) return;
  GameManager* gm = GameManager::Instance(world());
  Land* land = gm ? gm->repairLand.get() : nullptr;
  if (!land || land->effectCount <= 0) return;
  // Each of the tank's colliders on the land reports its own stay: the tank repairs once a step.
  const double now = world().clock().time();
  if (now == healedAt_) return;
  healedAt_ = now;
  const float amount = world().clock().fixedDeltaTime() * self->healthMultiplier;
  self->Heal(amount);
  land->DecreaseCount(amount);
}

}  // namespace zirh
