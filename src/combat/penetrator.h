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
};

}  // namespace zirh
