// The homing missile's sensing and steering, and the atom bomb's countdown and blast.
#include "combat/homing_missile.h"

#include <algorithm>
#include <cmath>

#include "combat/area_blast.h"
#include "platform/net/room_service.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/rigidbody_2d.h"
#include "vocabulary/combat_vocabulary.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void Missile::Describe(TypeBuilder<Missile>& t) {
  t.Field("targetTags", &Missile::targetTags).Field("moveSpeed", &Missile::moveSpeed).Field("rotateSpeed", &Missile::rotateSpeed);
}
ZIRH_REGISTER_COMPONENT(Missile, Projectile)

void Atom::Describe(TypeBuilder<Atom>& t) {
  t.Field("targetTags", &Atom::targetTags).Field("sprite", &Atom::sprite).Field("explosionDelay", &Atom::explosionDelay);
}
ZIRH_REGISTER_COMPONENT(Atom, Projectile)

void Missile::OnCreate() {
  Projectile::OnCreate();
  if (FiredHere()) return;
  if (auto* sensing = GetComponent<CircleCollider2D>(); sensing && sensing->isTrigger) sensing->SetEnabled(false);
}

void Missile::OnTriggerEnter(Collider2D& other) {
  if (!FiredHere()) return Projectile::OnTriggerEnter(other);
  if (other.isTrigger || !targetTags) return;
  if (std::find(targetTags->begin(), targetTags->end(), other.gameObject().tag) == targetTags->end()) return;
  targets.emplace_back(&other.gameObject());
}

void Missile::OnTriggerExit(Collider2D& other) {
  // Only solid colliders ever entered; a trigger left here is the hull leaving a unit's range.
  if (other.isTrigger) return;
  auto it = std::find_if(targets.begin(), targets.end(), [&](const Ref<GameObject>& t) { return t.get() == &other.gameObject(); });
  if (it != targets.end()) targets.erase(it);
}

void Missile::FixedUpdate() {
  if (!rb || !FiredHere()) return;
  if (!targets.empty() && !targets.front()) targets.erase(targets.begin());  // one gone entry a step
  const float h = world().clock().fixedDeltaTime();
  const Vec3 up = transform().up();
  if (!targets.empty()) {
    const Vec2 at = rb->position();
    const Vec3 target = targets.front()->transform().position();
    const Vec2 d = Vec2{target.x - at.x, target.y - at.y}.Normalized();
    // The cross product's z: positive when the target lies to the right of the facing.
    const float z = d.x * up.y - d.y * up.x;
    rb->SetAngularVelocity(-(z * rotateSpeed * h));
  }
  rb->SetVelocity({up.x * moveSpeed * h, up.y * moveSpeed * h});
}

void Atom::OnFirstFrame() { StartSequence(Explode()); }

Sequence Atom::Explode() {
  const auto* circle = GetComponent<CircleCollider2D>();
  const float radius = circle ? circle->radius : kBlastRadius;
  if (sprite) {
    sprite->gameObject().SetActive(true);
    sprite->SetLocalScale({radius, radius, 1});
    sprite->gameObject().SetActive(false);
  }
  // The countdown is one second whatever delay the war plane asks for.
  co_await Wait(explosionDelay - (explosionDelay - 1));
  if (sprite) sprite->gameObject().SetActive(true);
  co_await Wait(0.25);
  // Every machine shows the bomb; the owner's copy alone deals the damage and names the kills,
  // or a room of N players would hit each unit N times.
  if (PV && PV->IsMine()) {
    const Vec3 at = transform().position();
    AreaBlast(*this, {at.x, at.y}, kBlastRadius);
  }
  co_await Wait(0.75);
  // Removed once the owners of the units it hurt have judged them.
  if (PV && PV->IsMine()) StartSequence(LateDestroy(0));
}

void Atom::SettleKill(const std::string& victimTag) {
  CreateKillfeed(RoomService::Of(world()).NickName(), std::string(Icons::Drop),
                 victimTag == Tags::EnemyTurret ? enemyTurret : enemyTank);
}

}  // namespace zirh
