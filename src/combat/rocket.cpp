// The rocket's explosion.
#include "combat/rocket.h"

#include "combat/area_blast.h"
#include "platform/net/room_service.h"
#include "platform/physics/collision_2d.h"
#include "vocabulary/combat_vocabulary.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void Rocket::Describe(TypeBuilder<Rocket>& t) { t.Field("explosionRange", &Rocket::explosionRange); }
ZIRH_REGISTER_COMPONENT(Rocket, ShellMunition)

void Rocket::OnCollisionEnter(const Collision2D& collision) {
  // The launcher test comes before exploded_ is set, so brushing its own tank during the grace
  // does not use the rocket up.
  if (exploded_ || IsLauncher(collision.gameObject())) return;
  exploded_ = true;
  if (!FiredHere()) return Vanish();
  const Vec3 at = transform().position();
  // The blast runs before RemoveAfterHit, so hits it passes to AskOwnerToJudge are already awaited
  // when removal starts.
  AreaBlast(*this, {at.x, at.y}, explosionRange);
  // Stays, hidden, until the owners of the units it hurt have judged them.
  RemoveAfterHit();
}

// Replaces the shell's settling, so no reward is paid here; any tag but EnemyTurret is named as an
// enemy tank.
void Rocket::SettleKill(const std::string& victimTag) {
  CreateKillfeed(std::string(UnitNames::AllyTurret), std::string(Icons::Rocket),
                 std::string(victimTag == Tags::EnemyTurret ? UnitNames::EnemyTurret : UnitNames::EnemyTank));
}

}  // namespace zirh
