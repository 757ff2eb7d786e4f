// The detection scan, target ordering, volleys, reload and facing step of the AI units.
#include "ai/ai_unit.h"

#include <algorithm>
#include <cmath>

#include "combat/damageable.h"
#include "platform/net/room_service.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

void AiUnit::Describe(TypeBuilder<AiUnit>& t) {
  t.Field("firePoints", &AiUnit::firePoints)
      .Field("targetTags", &AiUnit::targetTags)
      .Field("defaultBullet", &AiUnit::defaultBullet)
      .Field("bulletSpeed", &AiUnit::bulletSpeed)
      .Field("bulletSpread", &AiUnit::bulletSpread)
      .Field("fireRate", &AiUnit::fireRate)
      .Field("magazineSize", &AiUnit::magazineSize)
      .Field("reloadTime", &AiUnit::reloadTime)
      .Field("fov", &AiUnit::fov)
      .Field("range", &AiUnit::range)
      .Field("targetMask", &AiUnit::targetMask)
      .Field("obsactleMask", &AiUnit::obsactleMask)
      .Field("rotateSpeed", &AiUnit::rotateSpeed);
}
ZIRH_REGISTER_COMPONENT(AiUnit, Shooter)

void AiUnit::OnCreate() { PV = Ref<NetworkView>(GetComponent<NetworkView>()); }

Sequence AiUnit::DetectTrigger() {
  for (;;) {
    // Runs on every copy and acts on the one that owns the unit at the time, so a copy that
    // becomes the owner (the room host left) scans and fires from its next cycle on.
    if (IsOwned()) {
      ReloadChecks();
      FirstPass();
      SecondPass();
      Decision();
    }
    co_await Wait(0.5);
  }
}

Sequence AiUnit::Reload() {
  isReloading = true;
  co_await Wait(reloadTime);
  currentAmmo = magazineSize;
  isReloading = false;
}

void AiUnit::StartReload() {
  isReloading = true;  // at once, so one cycle never starts two
  StartSequence(Reload());
}

void AiUnit::ReloadChecks() {
  if (currentAmmo < 1 && !isReloading) StartReload();
  // Out of a fight a partly spent magazine is topped up.
  if (targets.empty() && !isReloading && currentAmmo != magazineSize) StartReload();
}

bool AiUnit::HasTag(const GameObject& object) const {
  return std::find(targetTags.begin(), targetTags.end(), object.tag) != targetTags.end();
}

bool AiUnit::IsCandidate(const Collider2D& collider) const { return !collider.isTrigger && HasTag(collider.gameObject()); }

void AiUnit::FirstPass() {
  targets.clear();
  auto& physics = PhysicsWorld::Of(world());
  const Vec2 origin = transform().position().xy();
  const float radius = ScanRadius();
  // Only what the pass acts on is tested for overlap; the query keeps the broad phase's order.
  physics.OverlapCircle(origin, radius, found_, kDefaultRaycastLayers,
                        [this](const Collider2D& c) { return IsCandidate(c) || ScansCollider(c); });
  // The second pass asks the same circle on the target layers with the candidate filter: while
  // nothing of the first pass can have added, removed or moved a collider, its answer is the
  // candidates on those layers in this query's order, which stay in found_ for it.
  secondPassKnown_ = (targetMask & ~kDefaultRaycastLayers) == 0 && !FirstPassMovesColliders();
  size_t kept = 0;
  for (Collider2D* collider : found_) {
    GameObject& candidate = collider->gameObject();
    if (IsCandidate(*collider)) {
      if (targetMask & (1u << candidate.layer)) found_[kept++] = collider;
      // Seen when the nearest thing on the target layers that way is a target and no obstacle
      // lies within the scan radius that way, even beyond the candidate.
      const Vec2 toward = candidate.transform().position().xy() - origin;
      auto seen = physics.Raycast(origin, toward, radius, targetMask);
      if (seen && HasTag(seen->gameObject()) && !physics.Raycast(origin, toward, radius, obsactleMask))
        targets.emplace_back(&candidate);
    }
    if (ScansCollider(*collider)) secondPassKnown_ = false;  // its extra work may change the world
    ScanCollider(*collider);
  }
  found_.resize(kept);
  std::stable_sort(targets.begin(), targets.end(), [this](const Ref<GameObject>& a, const Ref<GameObject>& b) {
    return SortByDistance(*a, *b) < 0;
  });
  AfterFirstPass();
}

void AiUnit::SecondPass() {
  auto& physics = PhysicsWorld::Of(world());
  const Vec3 here = transform().position();
  if (!secondPassKnown_)
    physics.OverlapCircle(here.xy(), ScanRadius(), found_, targetMask, [this](const Collider2D& c) { return IsCandidate(c); });
  for (Collider2D* collider : found_) {
    GameObject& candidate = collider->gameObject();
    const Vec3 toward = collider->transform().position() - here;
    const bool blocked = physics.Raycast(here.xy(), toward.Normalized().xy(), toward.Length(), obsactleMask).has_value();
    auto listed = std::find(targets.begin(), targets.end(), &candidate);
    if (listed == targets.end() && !blocked) targets.emplace_back(&candidate);
    else if (listed != targets.end() && blocked) targets.erase(listed);
  }
}

void AiUnit::Decision() {
  std::erase_if(targets, [](const Ref<GameObject>& t) { return !t; });
  if (GameObject* target = FirstTarget()) Decide(*target);
}

int AiUnit::SortByDistance(const GameObject& a, const GameObject& b) const {
  const Vec3 here = transform().position();
  const Vec3 da = a.transform().position() - here, db = b.transform().position() - here;
  const float sa = da.x * da.x + da.y * da.y + da.z * da.z;
  const float sb = db.x * db.x + db.y * db.y + db.z * db.z;
  return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

bool AiUnit::IsOwned() const {
  const RoomService& rooms = RoomService::Of(world());
  const uint64_t epoch = rooms.ownershipEpoch();
  if (owned_.epoch == epoch && owned_.view.SameAs(PV)) return owned_.mine;
  const NetworkView* view = PV.get();
  // A view on another object may go while this unit stays: that answer is asked again each time.
  const bool lastsAsLong = view && &view->gameObject() == &gameObject();
  owned_ = {lastsAsLong ? epoch : Owned::kNever, PV, view && rooms.IsMine(*view)};
  return owned_.mine;
}

GameObject* AiUnit::FirstTarget() const { return targets.empty() ? nullptr : targets.front().get(); }

void AiUnit::Volley(GameObject& target) {
  currentAmmo -= 1;
  fireRate_ = static_cast<float>(world().clock().time()) + 1 / fireRate;
  const bool hidden = SparesHiddenPlayers() && target.CompareTag(Tags::Player) && IsHiddenPlayer(target);
  const std::string_view shot = ShotTemplate(defaultBullet);
  for (const Ref<Transform>& point : firePoints) {
    if (hidden || shot.empty() || !point) continue;
    Shoot(std::string(shot), *point, ShotDamage(shot), bulletSpeed, bulletSpread, &transform());
  }
}

bool AiUnit::IsHiddenPlayer(const GameObject& target) {
  // The player's tank on the target or the nearest object above it that has one.
  for (const Transform* t = &target.transform(); t; t = t->parent())
    if (Damageable* tank = Damageable::Of(t->gameObject(), Tags::Player)) return tank->IsHidden();
  return false;
}

float AiUnit::FacingStep(float current, Vec3 from, Vec3 to, float factor) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  // x first: the angle of the point clockwise from the up axis, turned about the negative view axis.
  const float goal = -std::atan2(dx, dy) * kRad2Deg;
  const float turn = std::remainder(goal - current, 360.0f);  // the shorter way round
  return current + turn * std::clamp(factor, 0.0f, 1.0f);
}

}  // namespace zirh
