// Collision2D: what a collision-enter notification tells each side about the contact.
#pragma once

#include "platform/scene/math.h"

namespace zirh {

class Collider2D;
class GameObject;
class Rigidbody2D;
class Transform;

struct Collision2D {
  Collider2D* collider = nullptr;        // the other side's collider
  Rigidbody2D* rigidbody = nullptr;      // the other side's body; null for a collider without one
  Collider2D* ownCollider = nullptr;     // the collider of the object being told
  Rigidbody2D* ownRigidbody = nullptr;
  Vec2 point;             // world contact point (the mean of the manifold's points)
  Vec2 normal;            // unit normal pointing from the other collider toward this one
  Vec2 relativeVelocity;  // the other side's velocity minus this side's, at the contact point, before the impact

  GameObject& gameObject() const;  // the other side's object
  Transform& transform() const;
};

}  // namespace zirh
