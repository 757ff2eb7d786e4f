// The piercing shell's hits.
#include "combat/penetrator.h"

#include <algorithm>

#include "combat/shell_hit.h"
#include "platform/physics/collider_2d.h"
#include "vocabulary/combat_vocabulary.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void Penetrator::Describe(TypeBuilder<Penetrator>& t) {
  t.Field("targetTags", &Penetrator::targetTags).Field("moveSpeed", &Penetrator::moveSpeed);
}
ZIRH_REGISTER_COMPONENT(Penetrator, ShellMunition)

ShellHit::Rules Penetrator::HitRules() const {
  // Kill money is never multiplied, and a vehicle's piercing shell may be named for the base.
  ShellHit::Rules rules;
  rules.multiplyMoney = false;
  rules.baseKillers = ShellHit::kEnemyTurret | ShellHit::kEnemyTank | ShellHit::kSpaceShip;
  return rules;
}

bool Penetrator::Wanted(const Collider2D& other) const {
  if (other.isTrigger) return false;  // range triggers and the like: only solid colliders count
  const std::string& tag = other.gameObject().tag;
  if (tag == Tags::Destructible || tag == Tags::Player || tag == Tags::AllyTank || tag == Tags::AllyTurret) return true;
  return targetTags && std::find(targetTags->begin(), targetTags->end(), tag) != targetTags->end();
}

void Penetrator::OnTriggerEnter(Collider2D& other) {
  // It flies on after a hit, so a copy of another machine's only shows it: it hides nothing.
  if (!FiredHere() || !Wanted(other) || IsLauncher(other.gameObject())) return;
  hit = ShellHit(*this, HitRules()).Resolve(other.gameObject());
  if (hit) SpawnExplosion(transform().position());
}

}  // namespace zirh
