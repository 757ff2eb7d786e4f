// Collider2D: joining and leaving the physics world with its enabled state.
#include "platform/physics/collider_2d.h"

#include "platform/physics/physics_impl.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

void Collider2D::Describe(TypeBuilder<Collider2D>& t) {
  t.Field("isTrigger", &Collider2D::isTrigger)
      .Field("offset", &Collider2D::offset)
      .Field("friction", &Collider2D::friction)
      .Field("bounciness", &Collider2D::bounciness);
}
ZIRH_REGISTER_COMPONENT(Collider2D, Component)

Rigidbody2D* Collider2D::attachedRigidbody() const { return slot_ && slot_->body ? slot_->body->rigidbody : nullptr; }

void Collider2D::OnEnable() { PhysicsWorld::Of(world()).impl().AttachCollider(*this); }

void Collider2D::OnDisable() {
  // Through FindService: a world tearing down must not start a physics world.
  if (auto* physics = world().FindService<PhysicsWorld>()) physics->impl().DetachCollider(*this);
}

// A collider out of the physics world is built from its settings as they are when it comes back.
void Collider2D::SettingChanged() {
  if (!slot_) return;
  if (auto* physics = world().FindService<PhysicsWorld>()) physics->impl().MarkCollider(*slot_);
}

void Collider2D::Refresh() {
  if (slot_) PhysicsWorld::Of(world()).impl().RefreshCollider(*slot_);
}

}  // namespace zirh
