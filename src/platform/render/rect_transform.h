// RectTransform: where a widget sits inside its parent's rectangle, by anchors, pivot and size.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"

namespace zirh {

// A rectangle in canvas units: x, y its lower left corner, y up.
struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vec2 center() const { return {x + w / 2, y + h / 2}; }
  constexpr bool operator==(const UiRect&) const = default;
};

class RectTransform : public Component {
  ZIRH_COMPONENT(RectTransform)
 public:
  // Corners as fractions of the parent's rectangle; equal anchors pin a point, apart they stretch.
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  // The point of this rectangle (as a fraction of it) that sits at the anchored position.
  Vec2 pivot{0.5f, 0.5f};
  // Offset of the pivot from the anchors' reference point, in canvas units.
  Vec2 anchoredPosition{0, 0};
  // Size beyond the anchors' span: the whole size when the anchors meet.
  Vec2 sizeDelta{100, 100};

  // The rectangle inside a parent rectangle.
  UiRect Resolve(const UiRect& parent) const;
  // The rectangle found by the last layout of its canvas.
  const UiRect& rect() const { return rect_; }

  // Anchors spanning the whole parent, with no offsets.
  void Stretch();

 private:
  friend class Canvas;
  UiRect rect_;
};

}  // namespace zirh
