// CircleCollider2D: a circle collider whose radius may change at run time.
#pragma once

#include "platform/physics/collider_2d.h"

namespace zirh {

class CircleCollider2D : public Collider2D {
  ZIRH_COMPONENT(CircleCollider2D)
 public:
  // In the object's local units; the world radius is scaled by the larger of the object's x and y scale.
  PhysicsSetting<Collider2D, float> radius{*this, 0.5f};

  // Sets the radius and resizes the collider at once, so queries in this frame see it. Writing
  // radius directly takes effect at the next physics step.
  void SetRadius(float r);

  ColliderShape Shape() const override { return {offset, radius}; }
};

}  // namespace zirh
