// Penetrator: the piercing shell, which passes through what it hits until its lifetime ends.
#pragma once

#include <vector>

#include "combat/shell_munition.h"
#include "combat/shooter.h"

namespace zirh {

class Penetrator : public ShellMunition {
  ZIRH_COMPONENT(Penetrator)
 public:
  TagList targetTags = MakeTagList();
  std::vector<Ref<GameObject>> targets;
  float moveSpeed = 0;

  // Each solid collider of a target or a friendly unit it enters is resolved as a shell's hit;
  // it flies on.
  void OnTriggerEnter(Collider2D& other) override;
  ShellHit::Rules HitRules() const override;

 private:
  bool Wanted(const Collider2D& other) const;
};

}  // namespace zirh
