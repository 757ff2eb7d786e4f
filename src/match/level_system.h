// The level table: level N is described by entry N-1, ordered by rising required experience.
#pragma once

#include <vector>

#include "platform/render/sprite.h"
#include "platform/scene/type_info.h"

namespace zirh {

struct Lvl {
  SpriteRef sprite;  // the badge shown on scoreboards
  int reward = 0;    // money paid when the level is reached
  int requiredExp = 0;
  ZIRH_RECORD(Lvl)
};

struct LevelSystem {
  std::vector<Lvl> Levels;
  ZIRH_RECORD(LevelSystem)
};

// A killfeed icon by name.
struct Icon {
  std::string iconName;
  SpriteRef icon;
  ZIRH_RECORD(Icon)
};

}  // namespace zirh
