// Rigidbody2D: a 2D rigid body. Its object's transform and the body are synchronised both ways: a
// transform moved by game code is pushed into the body before the next step, and the body's pose
// is written back to the transform after each step. Units: metres, seconds, degrees.
#pragma once

#include "platform/physics/physics_setting.h"
#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"

namespace zirh {

namespace detail {
struct BodySlot;
class PhysicsImpl;
}  // namespace detail

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };

class Rigidbody2D : public Component {
  ZIRH_COMPONENT(Rigidbody2D)
 public:
  // Settings; changes made by writing them take effect at the next physics step.
  PhysicsSetting<Rigidbody2D, RigidbodyType2D> bodyType{*this, RigidbodyType2D::Dynamic};
  PhysicsSetting<Rigidbody2D, float> mass{*this, 1};  // kilograms; the colliders spread it by their areas
  PhysicsSetting<Rigidbody2D, float> linearDrag{*this, 0};  // velocity damping per second
  PhysicsSetting<Rigidbody2D, float> angularDrag{*this, 0.05f};
  PhysicsSetting<Rigidbody2D, bool> fixedRotation{*this, false};
  // Continuous collision against other moving bodies (fast shells).
  PhysicsSetting<Rigidbody2D, bool> bullet{*this, false};

  // Metres per second.
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  // Degrees per second, counter-clockwise positive.
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);

  // Force: newtons over the next step. Impulse: newton-seconds at once (a change of velocity of impulse / mass).
  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  // Force: newton-metres over the next step; Impulse: an angular impulse at once.
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

  // The body's pose (the object's world position and rotation as of the last synchronisation).
  Vec2 position() const;
  float rotation() const;
  // Teleports the body and its object at once.
  void SetPosition(Vec2 p);
  void SetRotation(float degrees);
  // Moves the body there during the next step, sweeping through what lies between (kinematic
  // bodies); its velocity is back to what it was after that step.
  void MovePosition(Vec2 p);
  void MoveRotation(float degrees);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class detail::PhysicsImpl;
  template <class Owner, class T> friend class PhysicsSetting;
  void SettingChanged();
  detail::BodySlot* Body() const;
  detail::BodySlot* slot_ = nullptr;
};

}  // namespace zirh

template <> struct zirh::EnumNames<zirh::RigidbodyType2D> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"Dynamic", "Kinematic", "Static"};
};
template <> struct zirh::EnumNames<zirh::ForceMode2D> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"Force", "Impulse"};
};
