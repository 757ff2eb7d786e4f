// Missile: the homing missile, a shell that turns toward the first target inside its sensing
// circle. Atom: the atom bomb, which explodes over a wide radius after a countdown.
#pragma once

#include <vector>

#include "combat/projectile.h"
#include "combat/shooter.h"

namespace zirh {

class Missile : public Projectile {
  ZIRH_COMPONENT(Missile)
 public:
  TagList targetTags = MakeTagList();
  std::vector<Ref<GameObject>> targets;
  float moveSpeed = 0;
  float rotateSpeed = 0;
};

class Atom : public Projectile {
  ZIRH_COMPONENT(Atom)
 public:
  TagList targetTags = MakeTagList();
  std::vector<Ref<GameObject>> targets;
  Ref<Transform> sprite;
  float explosionDelay = 0;

 protected:
  void OnFirstFrame() override {}
};

}  // namespace zirh
