// The data and lifetimes of the rocket, the homing missile, the atom bomb and the piercing shell.
#include "combat/homing_missile.h"
#include "combat/penetrator.h"
#include "combat/rocket.h"
#include "combat/munition_lifetime.h"
#include "platform/net/room_service.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void Rocket::Describe(TypeBuilder<Rocket>& t) {
  t.Field("explosionRange", &Rocket::explosionRange).Field("lifeTime", &Rocket::lifeTime).Field("damage", &Rocket::damage);
}
ZIRH_REGISTER_COMPONENT(Rocket, Component)

void Rocket::OnCreate() {
  PV = Ref<NetworkView>(GetComponent<NetworkView>());
  rb = Ref<Rigidbody2D>(GetComponent<Rigidbody2D>());
}

void Rocket::OnFirstFrame() { StartSequence(LateDestroy(lifeTime)); }

Sequence Rocket::LateDestroy(float time) { return RemoveOwnedAfter(this, time); }

void Missile::Describe(TypeBuilder<Missile>& t) {
  t.Field("targetTags", &Missile::targetTags).Field("moveSpeed", &Missile::moveSpeed).Field("rotateSpeed", &Missile::rotateSpeed);
}
ZIRH_REGISTER_COMPONENT(Missile, Projectile)

void Atom::Describe(TypeBuilder<Atom>& t) {
  t.Field("targetTags", &Atom::targetTags).Field("sprite", &Atom::sprite).Field("explosionDelay", &Atom::explosionDelay);
}
ZIRH_REGISTER_COMPONENT(Atom, Projectile)

void Penetrator::Describe(TypeBuilder<Penetrator>& t) {
  t.Field("targetTags", &Penetrator::targetTags)
      .Field("moveSpeed", &Penetrator::moveSpeed)
      .Field("lifeTime", &Penetrator::lifeTime)
      .Field("damage", &Penetrator::damage);
}
ZIRH_REGISTER_COMPONENT(Penetrator, Component)

void Penetrator::OnCreate() {
  PV = Ref<NetworkView>(GetComponent<NetworkView>());
  rb = Ref<Rigidbody2D>(GetComponent<Rigidbody2D>());
}

void Penetrator::OnFirstFrame() { StartSequence(LateDestroy(lifeTime)); }

Sequence Penetrator::LateDestroy(float time) { return RemoveOwnedAfter(this, time); }

}  // namespace zirh
