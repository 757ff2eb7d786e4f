// PhysicsWorld: the service the game talks to, and the overlap and ray queries.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_impl.h"
#include "platform/scene/world.h"

namespace zirh {

using detail::ColliderOf;
using detail::FromB2;
using detail::DirectionFromB2;
using detail::LayerBit;
using detail::ToB2;

namespace {

// Rays longer than this are cut to it (an unbounded ray has no end point to give Box2D); shorter
// than the minimum they meet nothing (Box2D needs two distinct points).
constexpr float kMaxRayDistance = 1e6f;
constexpr float kMinRayDistance = 1e-6f;

// Tests the object's layer as it is now, not filter data stored in the fixture. LayerBit gives 0
// for a layer outside 0 to 31, so such an object is not found even with all layers in the mask.
bool Wanted(b2Fixture* f, uint32_t layerMask, bool hitTriggers) {
  if (!hitTriggers && f->IsSensor()) return false;
  return (layerMask & LayerBit(ColliderOf(f)->gameObject().layer)) != 0;
}

// Box2D's overlap test (b2TestOverlap) for two circles, without its general distance solver: the
// same arithmetic on the same centres, so the same answers to the last bit.
bool CirclesOverlap(const b2CircleShape& a, const b2Transform& xa, const b2CircleShape& b, const b2Transform& xb) {
  const float d = b2Distance(b2Mul(xa, a.m_p), b2Mul(xb, b.m_p));
  const float reach = a.m_radius + b.m_radius;
  // Circles that just touch overlap, as does a gap under ten epsilons. With radii of 0.25 each,
  // centres 0.5 apart pass because d does not exceed reach, while centres 0.75 apart leave 0.25
  // and fail.
  if (d > reach && d > b2_epsilon) return d - reach < 10.0f * b2_epsilon;
  return true;
}

struct OverlapQuery : b2QueryCallback {
  b2CircleShape circle;
  b2Transform at;
  uint32_t mask = 0;
  bool hitTriggers = true;
  const std::function<bool(const Collider2D&)>* filter = nullptr;
  std::vector<Collider2D*>* out = nullptr;
  // Box2D calls this for fixtures whose enlarged bounding boxes meet the query box, so the exact
  // shape test is still needed. Returning true keeps the search going.
  bool ReportFixture(b2Fixture* f) override {
    if (!Wanted(f, mask, hitTriggers)) return true;
    Collider2D* collider = ColliderOf(f);
    // The filter runs before the shape test, so it can be asked about colliders that turn out not
    // to overlap.
    if (filter && !(*filter)(*collider)) return true;
    const b2Shape* shape = f->GetShape();
    const b2Transform& xf = f->GetBody()->GetTransform();
    const bool overlaps = shape->GetType() == b2Shape::e_circle
                              ? CirclesOverlap(circle, at, *static_cast<const b2CircleShape*>(shape), xf)
                              : b2TestOverlap(&circle, 0, shape, 0, at, xf);
    if (overlaps) out->push_back(collider);
    return true;
  }
};

struct RayQuery : b2RayCastCallback {
  uint32_t mask = 0;
  bool hitTriggers = true;
  bool all = false;
  float length = 0;
  std::vector<RaycastHit2D> hits;
  // Box2D reports fixtures in tree order, not by distance, and the return value steers the ray: -1
  // skips the fixture, 1 leaves the length alone, a fraction cuts the ray there. If a hit at 0.6
  // comes first, the ray is cut to 0.6 and a later one at 0.3 replaces it.
  float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
    if (!Wanted(f, mask, hitTriggers)) return -1;  // ignore it and go on
    // The fraction has no unit, so multiplying it by the length in game units needs no conversion:
    // 0.25 of a ray of 8 is a distance of 2.
    RaycastHit2D hit{ColliderOf(f), FromB2(point), DirectionFromB2(normal), fraction * length, fraction};
    if (all) {
      hits.push_back(hit);
      return 1;
    }
    if (hits.empty()) hits.push_back(hit);
    else if (fraction < hits[0].fraction) hits[0] = hit;
    return fraction;  // only nearer ones from now on
  }
};

}  // namespace

Rigidbody2D* RaycastHit2D::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
// Unlike rigidbody(), this and transform() need a hit with a collider: they dereference it
// unchecked.
GameObject& RaycastHit2D::gameObject() const { return collider->gameObject(); }
Transform& RaycastHit2D::transform() const { return collider->transform(); }

PhysicsWorld& PhysicsWorld::Of(World& world) { return world.Service<PhysicsWorld>(world); }

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<detail::PhysicsImpl>(world)) {}

// Defined here because deleting the PhysicsImpl needs its complete type.
PhysicsWorld::~PhysicsWorld() = default;

const PhysicsSettings& PhysicsWorld::settings() const { return impl_->settings; }

// Queries copy the flag when they start, so a change counts from the next query on.
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { impl_->settings.queriesHitTriggers = hit; }

// A layer outside 0 to 31 collides with nothing, so it reads as ignored.
bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return !impl_->settings.layerCollisions.Collide(a, b); }

// Edits a copy, so that PhysicsImpl still holds the old matrix when it is handed the new one.
void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  LayerCollisionMatrix m = impl_->settings.layerCollisions;
  m.SetCollide(a, b, !ignore);
  impl_->SetLayerCollisions(m);
}

void PhysicsWorld::SetLayerCollisions(const LayerCollisionMatrix& matrix) { impl_->SetLayerCollisions(matrix); }

std::vector<Collider2D*> PhysicsWorld::OverlapCircleAll(Vec2 center, float radius, uint32_t layerMask) {
  std::vector<Collider2D*> out;
  OverlapCircle(center, radius, out, layerMask);
  return out;
}

size_t PhysicsWorld::OverlapCircle(Vec2 center, float radius, std::vector<Collider2D*>& results, uint32_t layerMask) {
  return OverlapCircle(center, radius, results, layerMask, {});
}

size_t PhysicsWorld::OverlapCircle(Vec2 center, float radius, std::vector<Collider2D*>& results, uint32_t layerMask,
                                   const std::function<bool(const Collider2D&)>& filter) {
  results.clear();
  // Written as a negation so that NaN fails too. The results are already cleared, so a bad radius
  // leaves an empty list, not the last query's. A radius of 0 is allowed and tests a point.
  if (!(radius >= 0) || !std::isfinite(radius)) return 0;
  OverlapQuery q;
  q.circle.m_radius = ToB2(radius);
  q.at.Set(ToB2(center), 0);
  q.mask = layerMask;
  q.hitTriggers = impl_->settings.queriesHitTriggers;
  // An empty std::function throws when called, so it becomes a null pointer, which lets every
  // collider pass. Pointing at the caller's filter is enough, as the query ends before this
  // returns.
  q.filter = filter ? &filter : nullptr;
  q.out = &results;
  b2AABB box;
  // The box is in metres like the circle: centre (4, 0) and radius 2 give a circle of radius 0.5
  // at (1, 0) and a box from (0.5, -0.5) to (1.5, 0.5).
  box.lowerBound = ToB2(center) - b2Vec2(ToB2(radius), ToB2(radius));
  box.upperBound = ToB2(center) + b2Vec2(ToB2(radius), ToB2(radius));
  impl_->b2.QueryAABB(&q, box);
  return results.size();
}

std::optional<RaycastHit2D> PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
  const Vec2 dir = direction.Normalized();
  distance = std::min(distance, kMaxRayDistance);
  // An infinite distance was cut to the maximum above; NaN passes through std::min and, like a
  // negative distance, fails this negated test.
  if (dir == Vec2{} || !(distance >= kMinRayDistance)) return std::nullopt;
  RayQuery q;
  q.mask = layerMask;
  q.hitTriggers = impl_->settings.queriesHitTriggers;
  q.length = distance;
  impl_->b2.RayCast(&q, ToB2(origin), ToB2(origin + dir * distance));
  if (q.hits.empty()) return std::nullopt;
  return q.hits[0];
}

std::vector<RaycastHit2D> PhysicsWorld::RaycastAll(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
  const Vec2 dir = direction.Normalized();
  distance = std::min(distance, kMaxRayDistance);
  if (dir == Vec2{} || !(distance >= kMinRayDistance)) return {};
  RayQuery q;
  q.mask = layerMask;
  q.hitTriggers = impl_->settings.queriesHitTriggers;
  q.all = true;
  q.length = distance;
  impl_->b2.RayCast(&q, ToB2(origin), ToB2(origin + dir * distance));
  // With all set the ray is not cut, so hits arrive unordered. The stable sort keeps hits at equal
  // fractions in the order Box2D reported them.
  std::stable_sort(q.hits.begin(), q.hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
  // The move is needed to avoid a copy, since a member of a local is not moved implicitly on
  // return.
  return std::move(q.hits);
}

// The queries above don't call this: they read the poses Box2D holds, so a transform moved since
// the last push is still found at its old place.
void PhysicsWorld::SyncTransforms() { impl_->SyncTransforms(); }

bool PhysicsWorld::stepping() const { return impl_->stepping; }

size_t PhysicsWorld::bodyCount() const { return impl_->bodyCount(); }

size_t PhysicsWorld::awakeBodyCount() const {
  size_t n = 0;
  // Static bodies are left out because Box2D can keep the awake flag set on them although they
  // never move.
  for (const b2Body* b = impl_->b2.GetBodyList(); b; b = b->GetNext()) n += b->GetType() != b2_staticBody && b->IsEnabled() && b->IsAwake();
  return n;
}

size_t PhysicsWorld::touchingTriggerPairs() const { return impl_->touchingPairCount(); }

void PhysicsWorld::FixedStep(float h) { impl_->Step(h); }

// Fixtures keep their collider as a bare pointer that queries follow, so this has to run before
// the object's colliders are freed.
void PhysicsWorld::OnObjectDestroyed(GameObject& object) { impl_->Forget(object); }

void PhysicsWorld::OnComponentAdded(Component& component) { impl_->OnComponentAdded(component); }

}  // namespace zirh
