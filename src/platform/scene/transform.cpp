// Transform maths and hierarchy.
#include "platform/scene/transform.h"

#include <algorithm>

#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace zirh {

// The new stamp from Touch also makes the descendants' kept poses stale, without visiting them.
void Transform::SetLocalPosition(Vec3 p) { localPosition_ = p; Touch(); }
void Transform::SetLocalRotation(float degrees) { localRotation_ = degrees; Touch(); }
void Transform::SetLocalScale(Vec3 s) { localScale_ = s; Touch(); }

void Transform::SetPosition(Vec3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

// The angle is not wrapped: 30 under a parent at 90 is stored as -60.
void Transform::SetRotation(float degrees) { SetLocalRotation(parent_ ? degrees - parent_->rotation() : degrees); }

// Gives the same result as the two separate setters, but with a single stamp.
void Transform::SetPositionAndRotation(Vec3 p, float degrees) {
  if (parent_) {
    localPosition_ = parent_->InverseTransformPoint(p);
    localRotation_ = degrees - parent_->rotation();
  } else {
    localPosition_ = p;
    localRotation_ = degrees;
  }
  Touch();
}

namespace {
// Rotate() by a known cosine and sine, with the same arithmetic.
Vec2 Turned(Vec2 v, float c, float s) { return {v.x * c - v.y * s, v.x * s + v.y * c}; }
}  // namespace

Vec3 Transform::up() const {
  float c, s;
  Turn(c, s);
  // Turning (0, 1) gives (-s, c), so at 90 degrees up is (-1, 0). Scale plays no part.
  Vec2 u = Turned({0, 1}, c, s);
  return {u.x, u.y, 0};
}

Vec3 Transform::right() const {
  float c, s;
  Turn(c, s);
  Vec2 r = Turned({1, 0}, c, s);
  return {r.x, r.y, 0};
}

// Scales, turns, then moves. With position (10, 0, 0), rotation 90 and scale 2, the local point
// (1, 0, 0) becomes (2, 0), then (0, 2), then (10, 2, 0).
Vec3 Transform::TransformPoint(Vec3 local) const {
  Vec3 s = lossyScale();
  Vec2 scaled{local.x * s.x, local.y * s.y};
  float cosine, sine;
  Turn(cosine, sine);
  Vec2 turned = Turned(scaled, cosine, sine);
  Vec3 origin = position();
  return {origin.x + turned.x, origin.y + turned.y, origin.z + local.z * s.z};
}

// Undoes TransformPoint in reverse order: (10, 2, 0) in its example gives (0, 2), (2, 0), then (1,
// 0, 0). An axis with zero scale yields 0.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Vec3 origin = position();
  // The sine is odd and the cosine even, so turning back needs no second evaluation.
  float cosine, sine;
  Turn(cosine, sine);
  Vec2 turned = Turned({world.x - origin.x, world.y - origin.y}, cosine, -sine);
  Vec3 s = lossyScale();
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(turned.x, s.x), div(turned.y, s.y), div(world.z - origin.z, s.z)};
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  // A parent from its own subtree would close a loop, and walks up the chain such as root() and
  // version() would not end.
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(*this))) return;
  // Read while the old parent is still linked, as these values depend on it.
  Vec3 pos = position();
  float rot = rotation();
  Vec3 scale = lossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    if (parent_) {
      Vec3 ps = parent_->lossyScale();
      // Under a zero parent scale the world scale is taken over unchanged; otherwise 6 under a
      // parent of 2 becomes 3.
      auto div = [](float a, float b) { return b != 0 ? a / b : a; };
      localScale_ = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
    } else {
      localScale_ = scale;
    }
    SetRotation(rot);
    SetPosition(pos);
  }
  // Needed even when no local value changed: if the chain's largest stamp stayed the same, the
  // pose kept from the old parent would pass as current.
  Touch();
  owner_.OnParentChanged();
}

// Takes the first child with each name and does not go back to try a namesake. Empty parts and "."
// are skipped, so an empty path gives this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    const Transform* next = nullptr;
    for (Transform* c : at->children_)
      if (c->owner_.name == part) { next = c; break; }
    if (!next) return nullptr;
    at = next;
  }
  return const_cast<Transform*>(at);
}

// Starts at the parent, so a transform is not a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = parent_; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

// From the world's own count: a process-wide atomic was a locked instruction on every move,
// which on x86 also holds back the loads after it, so the cache misses of the next units
// could not overlap.
void Transform::Touch() { ownVersion_ = ++owner_.world().transformStamps_; }

void Transform::Refresh(uint64_t version) const {
  if (!parent_) {
    pose_ = {localPosition_, localRotation_, localScale_, version};
    return;
  }
  // Brings the ancestors up to date first, recursively up to the root, since the rotation and
  // scale below are read from the parent's kept pose.
  const Pose& up = parent_->Fresh();
  // The same sums and products, in the same order, as composing the chain from the root.
  pose_.position = parent_->TransformPoint(localPosition_);
  pose_.rotation = up.rotation + localRotation_;
  pose_.scale = {up.scale.x * localScale_.x, up.scale.y * localScale_.y, up.scale.z * localScale_.z};
  pose_.version = version;
}

void Transform::Turn(float& c, float& s) const {
  const uint64_t v = version();
  // Starts as kNever, so the first call computes. Any later stamp in the chain, even for a mere
  // move, computes again.
  if (v != turnVersion_) {
    const float r = rotation() * kDeg2Rad;
    cos_ = std::cos(r);
    sin_ = std::sin(r);
    turnVersion_ = v;
  }
  c = cos_;
  s = sin_;
}

}  // namespace zirh
