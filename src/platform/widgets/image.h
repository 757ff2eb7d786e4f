// Image: a widget showing a sprite (or a plain colour) over its rectangle.
#pragma once

#include "platform/render/graphic.h"
#include "platform/render/painter.h"
#include "platform/render/sprite.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Image : public Graphic {
  ZIRH_COMPONENT(Image)
 public:
  SpriteRef sprite;  // none: a rectangle of color
  ImageType imageType = ImageType::Simple;  // "type" in data names the component
  float fillAmount = 1;  // Filled: the part shown, from the left
  bool preserveAspect = false;

  void Draw(Painter& painter, const ScreenRect& r, float pixelsPerUnit) override;
};

}  // namespace zirh
