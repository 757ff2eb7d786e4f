// PhysicsWorld: one world's 2D physics over Box2D, a service of the World hooked into its fixed
// step. Each fixed step: push moved transforms and changed settings into the bodies, step, write
// the bodies' poses back, then notify: collision enter, trigger enter, trigger stay (every touching
// pair, entered ones included), trigger exit. Nothing is created or destroyed inside Box2D's
// callbacks: they only record what happened.
//
// Notifications go to every component of the collider's object and, when the collider sits on a
// parent's body, of the body's object too; disabled components get them as well, so that they can
// enable themselves in response. A trigger pair is one trigger and any other collider, as long as
// one side has a dynamic body (Box2D makes no contacts between kinematic and static bodies).
// Contacts lost between steps (a collider disabled, an object deactivated) are reported as exits
// after the next step; a pair that touches again before that reports neither. When an object is
// destroyed its pairs are dropped silently: neither side hears a stay or an exit about it.
//
// A body at rest for half a second sleeps (a residual drift under Box2D's tolerance of 0.04 units
// a second stops) until a contact, a velocity, a force, a teleport, a moved transform, or a
// collider built, moved, resized or refiltered over it wakes it; asleep it keeps its pairs and
// their stays.
//
// Queries see the bodies as the last step left them (plus bodies created since, SetRadius and
// Rigidbody2D teleports); call SyncTransforms first to see transforms moved since. They report
// triggers unless PhysicsSettings::queriesHitTriggers is off: callers that want solid colliders
// only skip triggers themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/physics_settings.h"
#include "platform/scene/math.h"
#include "platform/scene/world_system.h"

namespace zirh {

class Collider2D;
class Component;
class GameObject;
class Rigidbody2D;
class Transform;
class World;
namespace detail {
class PhysicsImpl;
}

// The layer the content's default table names "Ignore Raycast": left out of the default query mask.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vec2 point;
  Vec2 normal;         // the surface normal at point, facing the ray's origin
  float distance = 0;  // from the origin to point
  float fraction = 0;  // distance / the ray's length

  Rigidbody2D* rigidbody() const;
  GameObject& gameObject() const;
  Transform& transform() const;
};

class PhysicsWorld : public WorldSystem {
 public:
  // The world's physics, created on first use.
  static PhysicsWorld& Of(World& world);

  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  const PhysicsSettings& settings() const;
  void SetQueriesHitTriggers(bool hit);
  bool GetIgnoreLayerCollision(int a, int b) const;
  // Existing contacts between the two layers end at the next step.
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  void SetLayerCollisions(const LayerCollisionMatrix& matrix);

  // Colliders overlapping the circle whose object's layer is in layerMask, in the order Box2D's
  // broad-phase tree yields them: the same for the same history, not sorted by distance.
  std::vector<Collider2D*> OverlapCircleAll(Vec2 center, float radius, uint32_t layerMask = kDefaultRaycastLayers);
  // The same into a vector the caller keeps (cleared first), for scans that run often; returns the count.
  size_t OverlapCircle(Vec2 center, float radius, std::vector<Collider2D*>& results,
                       uint32_t layerMask = kDefaultRaycastLayers);
  // Only the colliders that pass the filter, which sees the broad phase's candidates on the mask's
  // layers before the exact overlap test: scans that want few of them skip the test for the rest.
  size_t OverlapCircle(Vec2 center, float radius, std::vector<Collider2D*>& results, uint32_t layerMask,
                       const std::function<bool(const Collider2D&)>& filter);
  // The nearest collider on the layers of layerMask that the ray meets within distance. direction
  // need not be unit length; a zero direction or distance meets nothing. A collider the ray starts
  // inside is not met.
  std::optional<RaycastHit2D> Raycast(Vec2 origin, Vec2 direction, float distance,
                                      uint32_t layerMask = kDefaultRaycastLayers);
  // Every collider the ray meets, nearest first.
  std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                       uint32_t layerMask = kDefaultRaycastLayers);

  // Pushes transforms moved and settings changed since the last step into the bodies now.
  void SyncTransforms();

  // Inside Box2D's step (notifications never run here).
  bool stepping() const;
  size_t bodyCount() const;
  // The bodies Box2D simulates this step: a body at rest sleeps until something concerns it.
  size_t awakeBodyCount() const;
  size_t touchingTriggerPairs() const;

  void FixedStep(float h) override;
  void OnObjectDestroyed(GameObject& object) override;
  void OnComponentAdded(Component& component) override;

  detail::PhysicsImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<detail::PhysicsImpl> impl_;
};

}  // namespace zirh
