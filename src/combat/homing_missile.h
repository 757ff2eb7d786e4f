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
  // What is inside the sensing circle, in order of entry; the missile chases the first.
  std::vector<Ref<GameObject>> targets;
  float moveSpeed = 0;
  float rotateSpeed = 0;

  // The sensing circle: a solid collider of a target kind enters the list, any leaves it. On
  // another machine's copy only the hull's touch counts, which hides the copy.
  void OnTriggerEnter(Collider2D& other) override;
  void OnTriggerExit(Collider2D& other) override;

 protected:
  // Another machine's copy senses nothing: it flies and turns as its owner's updates show.
  void OnCreate() override;
  // Turns toward the first target and flies on along its facing, every step, on the firing
  // machine only: a copy steering too would pull against the updates that place it.
  void FixedUpdate() override;
};

class Atom : public Projectile {
  ZIRH_COMPONENT(Atom)
 public:
  TagList targetTags = MakeTagList();
  std::vector<Ref<GameObject>> targets;
  Ref<Transform> sprite;
  float explosionDelay = 0;

  // Shows the blast circle, explodes after its countdown and removes the bomb.
  Sequence Explode();

  // The blast's radius, whatever the bomb's own circle.
  static constexpr float kBlastRadius = 15;

  // The thrower's nick names each kill, with the drop's icon.
  void SettleKill(const std::string& victimTag) override;

 protected:
  // The countdown replaces the shell's lifetime.
  void OnFirstFrame() override;
};

}  // namespace zirh
