// Graphic: the base of widgets that draw inside their rectangle on a canvas (images, texts).
#pragma once

#include "platform/render/painter.h"
#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Graphic : public Component {
  ZIRH_COMPONENT(Graphic)
 public:
  Color color{1, 1, 1, 1};
  // Catches the pointer: the event system finds the topmost such graphic under it.
  bool raycastTarget = true;

  // Draws into r; pixelsPerUnit converts canvas units (font sizes, borders) to pixels.
  virtual void Draw(Painter& painter, const ScreenRect& r, float pixelsPerUnit) { (void)painter, (void)r, (void)pixelsPerUnit; }

  // A colour multiplied in while drawing (a button's pressed or disabled look).
  Color tint{1, 1, 1, 1};
  Color drawColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }
};

}  // namespace zirh
