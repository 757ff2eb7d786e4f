// The blast of rockets and atom bombs.
#include "combat/area_blast.h"

#include <vector>

#include "combat/damageable.h"
#include "combat/shell_munition.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

void AreaBlast(ShellMunition& munition, Vec2 centre, float radius) {
  // Copied: the damage may remove units and their colliders while the list is walked.
  const std::vector<Collider2D*> found = PhysicsWorld::Of(munition.world()).OverlapCircleAll(centre, radius);
  std::vector<Ref<Collider2D>> colliders(found.begin(), found.end());
  for (const Ref<Collider2D>& collider : colliders) {
    if (!collider || collider->isTrigger) continue;
    GameObject& object = collider->gameObject();
    const bool turret = object.tag == Tags::EnemyTurret;
    if (!turret && object.tag != Tags::EnemyTank) continue;
    Damageable* unit = Damageable::Of(object);
    if (!unit || (turret && unit->IsBoss())) continue;
    munition.SpawnExplosion(collider->transform().position());
    // This copy's health may trail the owner's: a blast and another machine's shot at once would
    // both be paid, or neither.
    if (const auto* view = object.GetComponent<NetworkView>(); view && !view->IsMine() && munition.PV) {
      munition.AskOwnerToJudge(view->ViewID());
      continue;
    }
    const float before = unit->currentHealth;
    unit->TakeDamage(munition.damage);
    if (before > 0 && unit->currentHealth <= 0) munition.SettleKill(object.tag);
  }
}

}  // namespace zirh
