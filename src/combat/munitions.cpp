// The data of the rocket, the homing missile, the atom bomb and the piercing shell.
#include "combat/homing_missile.h"
#include "combat/penetrator.h"
#include "combat/rocket.h"
#include "platform/scene/type_builder.h"

namespace zirh {

// explosionRange is the radius Rocket::OnCollisionEnter hands to AreaBlast.
void Rocket::Describe(TypeBuilder<Rocket>& t) { t.Field("explosionRange", &Rocket::explosionRange); }
ZIRH_REGISTER_COMPONENT(Rocket, Munition)

void Missile::Describe(TypeBuilder<Missile>& t) {
  // Shooter::Missile overwrites all three after the spawn, on the firing machine's copy; the spawn
  // data carries none of them.
  t.Field("targetTags", &Missile::targetTags).Field("moveSpeed", &Missile::moveSpeed).Field("rotateSpeed", &Missile::rotateSpeed);
}
ZIRH_REGISTER_COMPONENT(Missile, Projectile)

void Atom::Describe(TypeBuilder<Atom>& t) {
  t.Field("targetTags", &Atom::targetTags).Field("sprite", &Atom::sprite).Field("explosionDelay", &Atom::explosionDelay);
}
ZIRH_REGISTER_COMPONENT(Atom, Projectile)

void Penetrator::Describe(TypeBuilder<Penetrator>& t) {
  // Penetrator::Wanted accepts destructibles, players and allies whatever targetTags holds, so an
  // empty or null list still leaves those as hits.
  t.Field("targetTags", &Penetrator::targetTags).Field("moveSpeed", &Penetrator::moveSpeed);
}
ZIRH_REGISTER_COMPONENT(Penetrator, ShellMunition)

}  // namespace zirh
