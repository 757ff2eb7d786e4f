// PhysicsImpl: the Box2D side of PhysicsWorld, internal to platform/physics (it includes Box2D;
// game code includes only the public headers). It owns the b2World, one slot per body and per
// collider, the packed states a step reads of them, and the contacts recorded during a step until
// they are dispatched after it. Written settings mark their slot; a step reads nothing else of a
// component.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <box2d/box2d.h>

#include "platform/physics/collider_2d.h"
#include "platform/physics/physics_settings.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/scene/math.h"

namespace zirh {
class World;
class GameObject;
}  // namespace zirh

namespace zirh::detail {

// Box2D works in metres of this size. Box2D 2.4 lets a body travel at most b2_maxTranslation (2)
// per step, 100 per second at our step of 0.02: shells fly at 240 game units per second, so one
// game unit is a quarter of Box2D's metre (a cap of 400 units per second). Our bodies (0.1 to
// 2 units across, 0.025 to 0.5 metres) stay inside the sizes Box2D's solver is tuned for.
inline constexpr float kMetresPerUnit = 0.25f;
// Lengths, positions, velocities, forces and impulses convert alike (masses are kept as set).
inline float ToB2(float length) { return length * kMetresPerUnit; }
inline float FromB2(float length) { return length / kMetresPerUnit; }
inline b2Vec2 ToB2(Vec2 v) { return {v.x * kMetresPerUnit, v.y * kMetresPerUnit}; }
inline Vec2 FromB2(const b2Vec2& v) { return {v.x / kMetresPerUnit, v.y / kMetresPerUnit}; }
// Directions (normals) have no length to convert.
inline Vec2 DirectionFromB2(const b2Vec2& v) { return {v.x, v.y}; }
inline uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }
inline Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

struct ColliderSlot;

// A body's settings and what only changes touch; what each step reads of it is its BodyState.
struct BodySlot {
  b2Body* body = nullptr;
  Rigidbody2D* rigidbody = nullptr;  // null: the static body of a lone collider
  GameObject* object = nullptr;      // whose transform the body follows
  std::vector<ColliderSlot*> colliders;
  size_t index = 0;                  // in PhysicsImpl's body lists
  int ownColliders = 0, belowColliders = 0;  // on its object, on objects below it
  // Settings as last applied.
  RigidbodyType2D type = RigidbodyType2D::Static;
  float mass = 0, linearDrag = 0, angularDrag = 0;
  bool fixedRotation = false, bullet = false;
  // A MovePosition / MoveRotation waiting for the next step, and the velocities to restore after it.
  bool movePosition = false, moveRotation = false;
  b2Vec2 moveTarget{0, 0};
  float moveAngle = 0;
  b2Vec2 savedVelocity{0, 0};
  float savedAngularVelocity = 0;
};

// What every step reads of a body, side by side with the others' in creation order (parents write
// back first): its transform's version and the pose last written, and flags for the rare cases.
struct BodyState {
  enum Flags : uint8_t {
    kRigidbody = 1,         // not the static body of a lone collider
    kRiding = 2,            // its object has a parent, which a write-back may move
    kSettingsChanged = 4,   // a setting of its Rigidbody2D was written
    kMoving = 8,            // a MovePosition / MoveRotation waits for the next step
    kBullet = 16,           // its fast triggers are swept
    kOwnColliders = 32,     // colliders on its own object (checked through this state)
    kBelowColliders = 64,   // colliders on objects below it (checked each on their own)
  };
  BodySlot* slot = nullptr;  // null once gone (compacted at the next step)
  b2Body* body = nullptr;
  GameObject* object = nullptr;
  uint64_t syncedVersion = 0;  // the transform's version when body and transform last agreed
  // The pose last written to the transform.
  b2Vec2 writtenPosition{0, 0};
  float writtenAngle = 0;
  // The object's local scale and layer as its own colliders were last fitted to: a root object's
  // own circles keep their shape whatever its pose, so a turn or a move refits nothing.
  float ownScaleX = 1, ownScaleY = 1;
  int8_t ownLayer = 0;
  uint8_t flags = 0;
  bool Has(uint8_t f) const { return (flags & f) != 0; }
};

struct ColliderSlot {
  Collider2D* collider = nullptr;
  BodySlot* body = nullptr;
  b2Fixture* fixture = nullptr;
  size_t index = 0;  // in PhysicsImpl's collider list
  static constexpr size_t kOwn = ~size_t{0};
  size_t below = kOwn;  // its entry in PhysicsImpl's below list; kOwn on its body's own object
  bool marked = false;  // a setting or shape was written since it was last applied
  // As last applied.
  ColliderShape shape;
  bool isTrigger = false;
  float friction = 0, bounciness = 0;
  int layer = 0;
};

// A collider on an object below its body's: its own transform and layer are checked each step.
struct BelowState {
  ColliderSlot* slot = nullptr;  // null once gone (compacted at the next step)
  GameObject* object = nullptr;
  uint64_t seenVersion = 0;
  int layer = 0;
};

// A trigger pair in Box2D's fixture order (stable for the same history).
struct TriggerPair {
  Collider2D* a = nullptr;
  Collider2D* b = nullptr;
  bool stay = false;  // a component on either side handles trigger stays
};

struct CollisionRecord {
  Collider2D* a = nullptr;
  Collider2D* b = nullptr;
  Vec2 point;
  Vec2 normal;  // from a toward b
  Vec2 velocityA, velocityB;
};

class PhysicsImpl : public b2ContactListener, public b2ContactFilter {
 public:
  explicit PhysicsImpl(World& world);
  ~PhysicsImpl() override;

  World& world;
  b2World b2;
  PhysicsSettings settings;
  bool stepping = false;

  // Bodies.
  BodySlot& EnsureBody(Rigidbody2D& rb);
  void EnableBody(Rigidbody2D& rb, bool enabled);
  void DestroyBody(Rigidbody2D& rb);
  void Teleport(BodySlot& slot, const b2Vec2& position, float angle);
  void MoveTo(BodySlot& slot, const b2Vec2* position, const float* angle);
  // A setting of the body's Rigidbody2D was written: applied at the next step.
  void MarkSettings(BodySlot& slot) { states_[slot.index].flags |= BodyState::kSettingsChanged; }
  // Box2D updates a pair only while one side is awake and not static, and wakes sleepers by itself
  // for solid touches only: whatever changes a body's pairs outside the step wakes what they concern.
  void WakeAround(BodySlot& slot);

  // Colliders.
  void AttachCollider(Collider2D& c);
  void DetachCollider(Collider2D& c);
  void RefreshCollider(ColliderSlot& slot);
  // A setting or the shape of the collider was written: applied at the next step.
  void MarkCollider(ColliderSlot& slot);

  void SetLayerCollisions(const LayerCollisionMatrix& matrix);
  void SyncTransforms();
  void Step(float h);
  // Drops everything of a destroyed object: its bodies and colliders, its pending and touching pairs.
  void Forget(GameObject& object);
  // A component that handles stays joined a built object: the pairs' stay flags are out of date.
  void OnComponentAdded(Component& component);

  size_t bodyCount() const { return bodies_.size() - deadBodies_; }
  size_t touchingPairCount() const { return touching_.size(); }

  // b2ContactListener, b2ContactFilter: called inside the step (and when fixtures go); record only.
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;

 private:
  struct PairKey {
    const Collider2D* lo;
    const Collider2D* hi;
    bool operator==(const PairKey&) const = default;
  };
  struct PairHash {
    size_t operator()(const PairKey& k) const {
      auto a = reinterpret_cast<uintptr_t>(k.lo), b = reinterpret_cast<uintptr_t>(k.hi);
      return std::hash<uintptr_t>()(a * 0x9e3779b97f4a7c15ull ^ (b + 0x632be59bd9b4e019ull + (a << 6)));
    }
  };
  static PairKey KeyOf(const Collider2D* a, const Collider2D* b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

  BodySlot& CreateLoneBody(Collider2D& c);
  void AddBodyState(std::unique_ptr<BodySlot> slot, const Transform& t, const b2BodyDef& def, uint8_t flags);
  void DestroyBodySlot(BodySlot& slot);
  void BuildFixture(ColliderSlot& slot);
  void DestroyFixture(ColliderSlot& slot);
  // Destroys a lone collider's static body once it carries nothing.
  void ReleaseBody(BodySlot* body);
  void MoveCollider(ColliderSlot& slot, BodySlot& target);
  void ApplyMass(BodySlot& slot);
  void ApplySettings(BodySlot& slot);
  void ComputeGeometry(const ColliderSlot& slot, b2Vec2& center, float& radius) const;
  // Registers a built fixture's collider with what the steps check of it, and takes it off again.
  void WatchCollider(ColliderSlot& slot);
  void UnwatchCollider(ColliderSlot& slot);
  // Remembers the object's scale and layer, or the collider's version and layer, as now applied.
  void NoteApplied(ColliderSlot& slot);
  // Whether a collider on its body's own root object keeps its circle: a check without the
  // transform chain's trigonometry. False where it cannot tell (the exact geometry decides then).
  bool RootGeometryUnchanged(const ColliderSlot& slot) const;
  // The body a collider belongs on now.
  BodySlot& BodyFor(ColliderSlot& slot);
  // Pushes settings, moved transforms and changed colliders into Box2D; before a step it also
  // gathers the bodies with moves and the bullets, for BeginMoves and RememberSweepStarts.
  void PushChanges(bool beforeStep);
  void PushPose(BodyState& state, const Transform& t, uint64_t version);
  // Whether a body's own colliders keep their circles after its transform changed.
  static bool OwnCirclesKept(const BodyState& state, const Transform& t);
  void QueueOwnColliders(const BodySlot& slot);
  // Refits the colliders the push queued.
  void RefreshQueued();
  void BeginMoves(float h);
  // Box2D finds a sensor's pairs only where it ends a step: a fast trigger (a piercing shell at
  // several units a step) would jump over a tank. The sweep adds an enter and an exit for every
  // collider that its circle crossed on the way.
  void RememberSweepStarts();
  void SweepFastTriggers();
  // Sets apart the bodies whose circles began touching with one centre (see the .cpp).
  void SeparateStacked();
  void WriteBack();
  void Dispatch();
  void AddTouching(const TriggerPair& pair);
  bool RemoveTouching(const TriggerPair& pair);
  bool IsTouching(const TriggerPair& pair) const { return touchingIndex_.count(KeyOf(pair.a, pair.b)) != 0; }
  static bool SideHandlesStay(Collider2D& collider);
  void RefreshStayFlags();
  // Destroyed slots are nulled in place (their lists keep creation order) and compacted here.
  void CompactSlots();

  std::vector<std::unique_ptr<BodySlot>> bodies_;         // creation order, beside states_; null once gone
  std::vector<BodyState> states_;
  std::vector<BelowState> below_;
  size_t deadBelow_ = 0;
  std::vector<ColliderSlot*> marked_;     // colliders whose settings were written
  std::vector<ColliderSlot*> refreshes_;  // what the running push refits, in creation order
  std::vector<BodySlot*> moving_, bullets_;  // gathered by the push before a step
  std::vector<std::unique_ptr<ColliderSlot>> colliders_;  // creation order; null once gone
  size_t deadBodies_ = 0, deadColliders_ = 0;
  std::vector<TriggerPair> touching_;                     // the touching trigger pairs
  std::unordered_map<PairKey, size_t, PairHash> touchingIndex_;
  // The touching pairs with a stay handler, by their index in touching_: stays go in that order.
  std::map<size_t, TriggerPair> stayPairs_;
  bool stayFlagsStale_ = false;
  // Recorded since the last dispatch.
  std::vector<CollisionRecord> collisions_;
  std::vector<std::pair<b2Body*, b2Body*>> stacked_;  // solid pairs begun this step with one centre
  unsigned separations_ = 0;                          // turns each separation a new way, reproducibly
  std::vector<TriggerPair> enters_, exits_;
  // What the running dispatch delivers (entries of a destroyed object are nulled).
  std::vector<CollisionRecord> collisionBatch_;
  struct SweepStart {
    BodySlot* body;
    b2Transform start;
  };
  std::vector<SweepStart> sweeps_;  // the bullet bodies with triggers, at the start of the step
  std::vector<b2Fixture*> crossed_;  // what one sweep crossed
  std::vector<TriggerPair> enterBatch_, stayBatch_, exitBatch_;
  std::vector<BodyState*> rewritten_;  // the bodies whose transforms a write-back changed, or may have
  bool dispatching_ = false;
};

}  // namespace zirh::detail
