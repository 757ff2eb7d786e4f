// MapMission: one map as the room menu shows it: its name in the map drop-down, its picture and
// its description.
#pragma once

#include <string>

#include "platform/render/sprite.h"
#include "platform/scene/field_codec.h"

namespace zirh {

struct MapMission {
  std::string title;
  SpriteRef sprite;
  std::string description;
  ZIRH_RECORD(MapMission)
};

}  // namespace zirh
