// Transform: position, rotation about the view axis (degrees) and scale, local and world, with
// parent and children. The world pose is kept and worked out again on the first read after a
// change of this transform or an ancestor; a change writes only the changed transform.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace zirh {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }

  Vec3 localPosition() const { return localPosition_; }
  float localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(float degrees);
  void SetLocalScale(Vec3 s);

  Vec3 position() const { return parent_ ? Fresh().position : localPosition_; }
  // World rotation in degrees, counter-clockwise.
  float rotation() const { return parent_ ? Fresh().rotation : localRotation_; }
  Vec3 lossyScale() const { return parent_ ? Fresh().scale : localScale_; }
  void SetPosition(Vec3 p);
  void SetRotation(float degrees);
  void SetPositionAndRotation(Vec3 p, float degrees);
  void Translate(Vec3 delta) { SetPosition(position() + delta); }
  void Rotate(float degrees) { SetLocalRotation(localRotation_ + degrees); }

  // The facing: the local y axis in world space (x and y; z is 0).
  Vec3 up() const;
  Vec3 right() const;

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  Transform* parent() const { return parent_; }
  Transform* root();
  // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(i); }
  // A descendant by a path of child names ("Barrel/FirePoint1"); null when absent.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;

  // Bumped on every change of this transform or one of its ancestors' (physics sync reads it).
  // Starts loading the lines a read or write of the pose touches (its versions, local and kept
  // pose), for a frame pass about to reach it.
  static constexpr int kHotLines = 2;  // from its start through the kept cosine and sine
  void Prefetch() const { detail::PrefetchLines(this, kHotLines); }

  uint64_t version() const {
    uint64_t v = ownVersion_;
    for (const Transform* t = parent_; t; t = t->parent_) v = v > t->ownVersion_ ? v : t->ownVersion_;
    return v;
  }

 private:
  friend class World;
  // The world pose as last worked out, with the version of the chain it was worked out from.
  struct Pose {
    Vec3 position{};
    float rotation = 0;
    Vec3 scale{1, 1, 1};
    uint64_t version = kNever;
  };
  static constexpr uint64_t kNever = ~uint64_t{0};
  // Every change takes a stamp from one counter, so the largest stamp up the chain only grows:
  // a kept pose is current while the chain's version is the one it was worked out from.
  void Touch();
  const Pose& Fresh() const {
    const uint64_t v = version();
    if (v != pose_.version) Refresh(v);
    return pose_;
  }
  void Refresh(uint64_t version) const;
  // Cosine and sine of the world rotation, worked out once per change.
  void Turn(float& c, float& s) const;
  // In the order reads need them: a root's position and version, then a child's kept pose, then
  // what only changes or hierarchy walks touch.
  GameObject& owner_;
  Transform* parent_ = nullptr;
  uint64_t ownVersion_ = 0;
  Vec3 localPosition_{};
  float localRotation_ = 0;
  mutable Pose pose_;
  mutable uint64_t turnVersion_ = kNever;  // the chain's version when cos_ and sin_ were worked out
  mutable float cos_ = 1, sin_ = 0;
  Vec3 localScale_{1, 1, 1};
  std::vector<Transform*> children_;
};

}  // namespace zirh
