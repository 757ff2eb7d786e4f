// Transform maths and hierarchy.
#include "platform/scene/transform.h"

#include <algorithm>
#include <atomic>

#include "platform/scene/game_object.h"

namespace zirh {

void Transform::SetLocalPosition(Vec3 p) { localPosition_ = p; Touch(); }
void Transform::SetLocalRotation(float degrees) { localRotation_ = degrees; Touch(); }
void Transform::SetLocalScale(Vec3 s) { localScale_ = s; Touch(); }

Vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

float Transform::rotation() const { return parent_ ? parent_->rotation() + localRotation_ : localRotation_; }

Vec3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  Vec3 p = parent_->lossyScale();
  return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

void Transform::SetPosition(Vec3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

void Transform::SetRotation(float degrees) { SetLocalRotation(parent_ ? degrees - parent_->rotation() : degrees); }

void Transform::SetPositionAndRotation(Vec3 p, float degrees) {
  SetPosition(p);
  SetRotation(degrees);
}

Vec3 Transform::up() const {
  Vec2 u = ::zirh::Rotate({0, 1}, rotation());
  return {u.x, u.y, 0};
}

Vec3 Transform::right() const {
  Vec2 r = ::zirh::Rotate({1, 0}, rotation());
  return {r.x, r.y, 0};
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  Vec3 s = lossyScale();
  Vec2 scaled{local.x * s.x, local.y * s.y};
  Vec2 turned = ::zirh::Rotate(scaled, rotation());
  Vec3 origin = position();
  return {origin.x + turned.x, origin.y + turned.y, origin.z + local.z * s.z};
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Vec3 origin = position();
  Vec2 turned = ::zirh::Rotate({world.x - origin.x, world.y - origin.y}, -rotation());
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
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(*this))) return;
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
      auto div = [](float a, float b) { return b != 0 ? a / b : a; };
      localScale_ = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
    } else {
      localScale_ = scale;
    }
    SetRotation(rot);
    SetPosition(pos);
  }
  Touch();
  owner_.OnParentChanged();
}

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

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = parent_; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

void Transform::Touch() {
  static std::atomic<uint64_t> stamps{0};
  ownVersion_ = ++stamps;
}

uint64_t Transform::version() const {
  uint64_t v = ownVersion_;
  for (const Transform* t = parent_; t; t = t->parent_) v = std::max(v, t->ownVersion_);
  return v;
}

}  // namespace zirh
