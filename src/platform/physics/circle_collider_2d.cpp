// CircleCollider2D: its fields and the run-time radius change.
#include "platform/physics/circle_collider_2d.h"

#include "platform/scene/type_builder.h"

namespace zirh {

void CircleCollider2D::Describe(TypeBuilder<CircleCollider2D>& t) { t.Field("radius", &CircleCollider2D::radius); }
ZIRH_REGISTER_COMPONENT(CircleCollider2D, Collider2D)

void CircleCollider2D::SetRadius(float r) {
  radius = r;
  Refresh();
}

}  // namespace zirh
