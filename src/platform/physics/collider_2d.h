// Collider2D: the base of the 2D colliders. A collider joins the nearest Rigidbody2D on its object
// or up its parents (with its offset and rotation relative to that body's object), else it gets a
// static body of its own. Colliders on inactive objects or disabled components do not collide.
#pragma once

#include "platform/physics/physics_setting.h"
#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Rigidbody2D;
namespace detail {
struct ColliderSlot;
class PhysicsImpl;
}  // namespace detail

// A collider's shape in its object's own space, before the object's scale.
struct ColliderShape {
  Vec2 center;
  float radius = 0;
};

class Collider2D : public Component {
  ZIRH_COMPONENT(Collider2D)
 public:
  // Settings; changes made by writing them take effect at the next physics step.
  PhysicsSetting<Collider2D, bool> isTrigger{*this, false};
  PhysicsSetting<Collider2D, Vec2> offset{*this, Vec2{}};  // in the object's local space
  PhysicsSetting<Collider2D, float> friction{*this, 0.4f};
  PhysicsSetting<Collider2D, float> bounciness{*this, 0};

  // The body this collider moves with; null when it sits on a static body of its own.
  Rigidbody2D* attachedRigidbody() const;
  // Whether it is in the physics world now (active, enabled, attached).
  bool simulated() const { return slot_ != nullptr; }

  virtual ColliderShape Shape() const = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // Pushes a changed setting or shape into the physics world at once (queries see it).
  void Refresh();
  // Marks a written setting or shape for the next step.
  void SettingChanged();

 private:
  friend class detail::PhysicsImpl;
  template <class Owner, class T> friend class PhysicsSetting;
  detail::ColliderSlot* slot_ = nullptr;
};

}  // namespace zirh
