// Projectile: the shell. Flies straight after its launch and resolves its first collision; the
// homing missile and the atom bomb derive from it. Bullet is the shell component of the shell
// templates.
#pragma once

#include "combat/shell_munition.h"

namespace zirh {

class Projectile : public ShellMunition {
  ZIRH_COMPONENT(Projectile)
 public:
  // The first collision: damages what was hit and settles a kill, leaves an explosion, and the
  // owned shell is removed on every machine.
  void OnCollisionEnter(const Collision2D& collision) override;

 private:
  bool resolved_ = false;  // later contacts before the removal lands are ignored
};

class Bullet : public Projectile {
  ZIRH_COMPONENT(Bullet)
};

}  // namespace zirh
