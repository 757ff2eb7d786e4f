// LevelTable: the match controller's level table as the account side reads it (the level of an
// experience, a level's badge). The match controller, in a folder above, registers itself here.
#pragma once

#include <functional>

#include "platform/render/sprite.h"

namespace zirh {

class World;

struct LevelTable {
  std::function<int(int)> levelOf;
  std::function<SpriteRef(int)> badgeOf;
  // 0 while no match controller is registered.
  static int GetLevel(World& world, int xp);
  // The badge of entry `level` of the table; the top level wears the last one.
  static SpriteRef Badge(World& world, int level);
};

}  // namespace zirh
