// SlicedPicture: a sprite picture stretched to a size in pixels by nine pieces (corners kept,
// edges stretched one way, the middle both), made once on the CPU for renderers that scale slowly.
#pragma once

#include "platform/render/sprite_library.h"

namespace zirh {

// The picture at width x height by its border (left, top, right, bottom); borders wider than
// the size shrink in proportion. A picture without a border is stretched whole.
SpritePicture SlicedPicture(const SpritePicture& pic, int width, int height);

}  // namespace zirh
