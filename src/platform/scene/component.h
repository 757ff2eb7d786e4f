// Component: the base of every behaviour, with the lifecycle hooks the world calls.
#pragma once

#include <cstddef>
#include <string>

#include "platform/scene/object_pool.h"
#include "platform/scene/ref.h"
#include "platform/scene/sequence.h"

namespace zirh {

class GameObject;
class Transform;
class World;
class Collider2D;
struct Collision2D;
struct TypeInfo;

// The every-frame calls, as bit positions.
enum FrameHook : unsigned { kFixedUpdateHook, kUpdateHook, kLateUpdateHook, kFrameHookCount };

class Component {
 public:
  ZIRH_POOLED_ALLOCATION
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const;

  virtual const TypeInfo& Type() const = 0;
  // Whether OnTriggerStay does anything: physics walks only the pairs where a side does.
  virtual bool HandlesTriggerStay() const { return true; }
  // Which of FixedUpdate, Update and LateUpdate do anything (bits by FrameHook): the world
  // calls each only on the components that have it.
  virtual unsigned FrameHooks() const { return (1u << kFrameHookCount) - 1; }
  // Whether Prefetch does anything: the frame passes call it only where it does.
  virtual bool PrefetchesAhead() const { return false; }

  template <class T> T* GetComponent() const;

  // Starts a timed sequence that runs until it ends or this component's object is destroyed.
  SequenceHandle StartSequence(Sequence sequence);
  void StopSequence(SequenceHandle handle);
  void StopAllSequences();

 protected:
  friend class World;
  friend class GameObject;
  friend class SceneBuilder;
  friend struct ComponentEvents;

  // Inside Instantiate, once the whole object tree and its fields are set.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  // At the start of the frame after creation, before the fixed steps.
  virtual void OnFirstFrame() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  // Called by a frame pass a few components before this one's call for `hook`: starts loading
  // what that call will read from elsewhere (the transforms it follows or moves), so that with
  // thousands of units the cache misses of several calls overlap instead of queueing one by one.
  // Reads nothing itself beyond the component and asks for nothing it would not touch anyway.
  virtual void Prefetch(FrameHook /*hook*/) const {}
  virtual void OnDestroy() {}

  // Physics notifications, dispatched after the step.
  virtual void OnCollisionEnter(const Collision2D&) {}
  virtual void OnTriggerEnter(Collider2D&) {}
  virtual void OnTriggerStay(Collider2D&) {}
  virtual void OnTriggerExit(Collider2D&) {}

 private:
  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool destroyed_ = false;
  // The object's activeInHierarchy, kept here by the object so the frame passes need not load it.
  bool objectActive_ = true;
  bool prefetches_ = false;  // PrefetchesAhead, asked once when the component joins the passes
  // Places in the world's lists, so that destruction clears them without a search.
  static constexpr size_t kNoSlot = static_cast<size_t>(-1);
  size_t hookSlots_[kFrameHookCount] = {kNoSlot, kNoSlot, kNoSlot};
  size_t firstFrameSlot_ = kNoSlot;
};

// The doors through which the platform modules (physics) deliver notifications.
struct ComponentEvents {
  static void CollisionEnter(Component& c, const Collision2D& col) { c.OnCollisionEnter(col); }
  static void TriggerEnter(Component& c, Collider2D& other) { c.OnTriggerEnter(other); }
  static void TriggerStay(Component& c, Collider2D& other) { c.OnTriggerStay(other); }
  static void TriggerExit(Component& c, Collider2D& other) { c.OnTriggerExit(other); }
};

}  // namespace zirh

#include "platform/scene/game_object.h"

namespace zirh {
template <class T> T* Component::GetComponent() const { return object_->GetComponent<T>(); }
inline Transform& Component::transform() const { return object_->transform(); }
inline World& Component::world() const { return object_->world(); }
}  // namespace zirh

