// Collision2D's accessors of the other side.
#include "platform/physics/collision_2d.h"

#include "platform/physics/collider_2d.h"

namespace zirh {

GameObject& Collision2D::gameObject() const { return collider->gameObject(); }
Transform& Collision2D::transform() const { return collider->transform(); }

}  // namespace zirh
