// Names of sprites, the vector shapes of content/sprites that the renderer rasterises once.
#pragma once

#include "platform/scene/field_codec.h"

namespace zirh {

struct SpriteTag;
using SpriteRef = NamedRef<SpriteTag>;

}  // namespace zirh
