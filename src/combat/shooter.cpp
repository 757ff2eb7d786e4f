// The munition factory.
#include "combat/shooter.h"

#include "combat/homing_missile.h"
#include "combat/penetrator.h"
#include "combat/projectile.h"
#include "combat/rocket.h"
#include "platform/net/room_service.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void Shooter::Describe(TypeBuilder<Shooter>&) {}
ZIRH_REGISTER_COMPONENT(Shooter, Component)

namespace {
// An absent owner gives an empty tag. The spawn data and the firing machine's copy both take the
// tag from here, so they agree.
std::string TagOf(Transform* owner) { return owner ? owner->gameObject().tag : std::string(); }

// The spawn data of a munition: what the firing machine's copy knows of its shooter (the view id
// of the unit that fired it, that unit's tag) and its damage, so every machine's copy knows them:
// the death camera on the victim's machine turns to the shooter, and a copy is never taken for a
// shot of nobody's.
Values MunitionData(Transform* owner, float damage) {
  // The search climbs the parents because the owner may be a part of a unit whose view sits higher
  // up. The tag, in contrast, is read from the owner's own object. Without an owner or a view the
  // id is 0, meaning no known shooter.
  const NetworkView* view = owner ? owner->gameObject().GetComponentInParent<NetworkView>() : nullptr;
  // The order is a contract with whatever reads the spawn data: view id, tag, damage.
  return Values{Value(int32_t{view ? view->ViewID() : 0}), Value(TagOf(owner)), Value(damage)};
}

// The launch: the speed times the physics step, applied once along the munition's facing.
void Launch(GameObject& munition, float speed) {
  if (auto* body = munition.GetComponent<Rigidbody2D>()) {
    Vec3 up = munition.transform().up();
    // With a speed of 1000 and a physics step of 0.02 s the impulse is 20, which gives a body of
    // mass 1 a speed of 20. Changing the physics step therefore changes how fast munitions fly.
    float k = speed * munition.world().clock().fixedDeltaTime();
    body->AddForce({up.x * k, up.y * k}, ForceMode2D::Impulse);
  }
}

// The object already exists in the room by then and the callers still return it, so a non-null
// result does not prove that the munition was set up.
void ReportMissing(GameObject& spawned, const char* component) {
  spawned.world().log().Error("template '{}' has no {} component; the munition flies without damage or owner",
                              spawned.name, component);
}
}  // namespace

// _damage also picks the kind: non-zero expects a Bullet on the template, zero expects a Rocket
// and uses kRocketDamage. Returns null when nothing was spawned.
GameObject* Shooter::Shoot(const std::string& _name, Transform& point, float _damage, float _speed, float _spread,
                           Transform* _owner) {
  float s = world().random().Range(-_spread, _spread);
  // Settled before the spawn because the damage travels in the spawn data: a rocket asked for with
  // 0 must reach the other machines with kRocketDamage, not 0.
  const float damage = _damage != 0 ? _damage : kRocketDamage;
  GameObject* spawned =
      RoomService::Of(world()).Instantiate(_name, point.position(), point.rotation() + s, MunitionData(_owner, damage));
  if (!spawned) return nullptr;
  if (_damage != 0) {
    auto* shell = spawned->GetComponent<Bullet>();
    if (!shell) { ReportMissing(*spawned, "Bullet"); return spawned; }
    shell->damage = _damage;
    shell->owner = Ref<Transform>(_owner);
    shell->ownerTag = TagOf(_owner);
  } else {
    auto* rocket = spawned->GetComponent<Rocket>();
    if (!rocket) { ReportMissing(*spawned, "Rocket"); return spawned; }
    rocket->damage = kRocketDamage;
    rocket->owner = Ref<Transform>(_owner);
    rocket->ownerTag = TagOf(_owner);
  }
  // Launched last, once damage and owner are set, so that the munition does not start moving
  // without them.
  Launch(*spawned, _speed);
  return spawned;
}

// Unlike Shoot, it gives no launch impulse: the speeds are handed to the missile component. A
// damage of 0 stays 0, with no fallback.
GameObject* Shooter::Missile(const std::string& _name, Transform& point, float _damage, float _speed,
                             float _rotateSpeed, const TagList& _targetTags, float _missileRange, Transform* _owner) {
  GameObject* spawned = RoomService::Of(world()).Instantiate(_name, point.position(), point.rotation(), MunitionData(_owner, _damage));
  if (!spawned) return nullptr;
  // The zirh:: qualifier is needed because inside Shooter the plain name means this method, not
  // the component type.
  auto* missile = spawned->GetComponent<zirh::Missile>();
  if (!missile) { ReportMissing(*spawned, "Missile"); return spawned; }
  missile->damage = _damage;
  missile->moveSpeed = _speed;
  missile->rotateSpeed = _rotateSpeed;
  missile->targetTags = _targetTags;
  missile->owner = Ref<Transform>(_owner);
  missile->ownerTag = TagOf(_owner);
  // The range becomes the radius of the circle collider; on a template without one it is dropped
  // silently.
  if (auto* circle = spawned->GetComponent<CircleCollider2D>()) circle->SetRadius(_missileRange);
  return spawned;
}

GameObject* Shooter::Penetrator(const std::string& _name, Transform& point, float _damage, float _speed,
                                const TagList& _targetTags, Transform* _owner) {
  GameObject* spawned = RoomService::Of(world()).Instantiate(_name, point.position(), point.rotation(), MunitionData(_owner, _damage));
  if (!spawned) return nullptr;
  auto* shell = spawned->GetComponent<zirh::Penetrator>();
  if (!shell) { ReportMissing(*spawned, "Penetrator"); return spawned; }
  shell->moveSpeed = _speed;
  shell->damage = _damage;
  shell->targetTags = _targetTags;
  shell->owner = Ref<Transform>(_owner);
  shell->ownerTag = TagOf(_owner);
  // The impulse uses the _speed argument; storing moveSpeed above does not itself move the shell.
  Launch(*spawned, _speed);
  return spawned;
}

GameObject* Shooter::Atom(const std::string& _name, Transform& point, float _damage, float _range, float _delay,
                          const TagList& _targetTags, Transform* _owner) {
  // Spawned at rotation 0 whatever way the point faces, and never launched from here.
  GameObject* spawned = RoomService::Of(world()).Instantiate(_name, point.position(), 0, MunitionData(_owner, _damage));
  if (!spawned) return nullptr;
  auto* bomb = spawned->GetComponent<zirh::Atom>();
  if (!bomb) { ReportMissing(*spawned, "Atom"); return spawned; }
  bomb->targetTags = _targetTags;
  bomb->damage = _damage;
  bomb->explosionDelay = _delay;
  bomb->owner = Ref<Transform>(_owner);
  bomb->ownerTag = TagOf(_owner);
  // As with the missile, _range takes effect through the circle collider alone.
  if (auto* circle = spawned->GetComponent<CircleCollider2D>()) circle->SetRadius(_range);
  return spawned;
}

}  // namespace zirh
