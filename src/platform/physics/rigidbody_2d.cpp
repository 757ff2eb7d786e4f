// Rigidbody2D: its fields, its lifecycle in the physics world, and velocity, forces and moves.
#include "platform/physics/rigidbody_2d.h"

#include "platform/physics/physics_impl.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

using detail::FromB2;
using detail::ToB2;

void Rigidbody2D::Describe(TypeBuilder<Rigidbody2D>& t) {
  t.Field("bodyType", &Rigidbody2D::bodyType)
      .Field("mass", &Rigidbody2D::mass)
      .Field("linearDrag", &Rigidbody2D::linearDrag)
      .Field("angularDrag", &Rigidbody2D::angularDrag)
      .Field("fixedRotation", &Rigidbody2D::fixedRotation)
      .Field("bullet", &Rigidbody2D::bullet);
}
ZIRH_REGISTER_COMPONENT(Rigidbody2D, Component)

// The body, created on first need (also on an inactive object, where it stays disabled); none
// once the object is going.
detail::BodySlot* Rigidbody2D::Body() const {
  if (slot_) return slot_;
  if (gameObject().pendingDestroy() || gameObject().destroyed()) return nullptr;
  return &PhysicsWorld::Of(world()).impl().EnsureBody(const_cast<Rigidbody2D&>(*this));
}

void Rigidbody2D::OnCreate() { Body(); }

// Before the body exists there is nothing to mark: it is built from the settings as they are then.
void Rigidbody2D::SettingChanged() {
  if (!slot_) return;
  if (auto* physics = world().FindService<PhysicsWorld>()) physics->impl().MarkSettings(*slot_);
}

void Rigidbody2D::OnEnable() { PhysicsWorld::Of(world()).impl().EnableBody(*this, true); }

void Rigidbody2D::OnDisable() {
  if (auto* physics = world().FindService<PhysicsWorld>()) physics->impl().EnableBody(*this, false);
}

void Rigidbody2D::OnDestroy() {
  if (auto* physics = world().FindService<PhysicsWorld>()) physics->impl().DestroyBody(*this);
}

Vec2 Rigidbody2D::velocity() const {
  auto* s = Body();
  return s ? FromB2(s->body->GetLinearVelocity()) : Vec2{};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
  if (auto* s = Body()) s->body->SetLinearVelocity(ToB2(v));
}

float Rigidbody2D::angularVelocity() const {
  auto* s = Body();
  return s ? s->body->GetAngularVelocity() * kRad2Deg : 0;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (auto* s = Body()) s->body->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
  auto* s = Body();
  if (!s) return;
  if (mode == ForceMode2D::Impulse) s->body->ApplyLinearImpulseToCenter(ToB2(force), true);
  else s->body->ApplyForceToCenter(ToB2(force), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  auto* s = Body();
  if (!s) return;
  // A torque is a force times a length: two conversions of length, so a turn stays as fast.
  torque = ToB2(ToB2(torque));
  if (mode == ForceMode2D::Impulse) s->body->ApplyAngularImpulse(torque, true);
  else s->body->ApplyTorque(torque, true);
}

Vec2 Rigidbody2D::position() const {
  auto* s = Body();
  return s ? FromB2(s->body->GetPosition()) : transform().position().xy();
}

float Rigidbody2D::rotation() const {
  auto* s = Body();
  return s ? s->body->GetAngle() * kRad2Deg : transform().rotation();
}

void Rigidbody2D::SetPosition(Vec2 p) {
  if (auto* s = Body()) PhysicsWorld::Of(world()).impl().Teleport(*s, ToB2(p), s->body->GetAngle());
}

void Rigidbody2D::SetRotation(float degrees) {
  if (auto* s = Body()) PhysicsWorld::Of(world()).impl().Teleport(*s, s->body->GetPosition(), degrees * kDeg2Rad);
}

void Rigidbody2D::MovePosition(Vec2 p) {
  const b2Vec2 target = ToB2(p);
  if (auto* s = Body()) PhysicsWorld::Of(world()).impl().MoveTo(*s, &target, nullptr);
}

void Rigidbody2D::MoveRotation(float degrees) {
  const float angle = degrees * kDeg2Rad;
  if (auto* s = Body()) PhysicsWorld::Of(world()).impl().MoveTo(*s, nullptr, &angle);
}

}  // namespace zirh
