// Canvas: the root of a widget tree, laid out over the screen (anchors follow the window size)
// and drawn over every camera's world, or placed in the world (the bars over units) and drawn
// among the world's sprites by its sorting order.
#pragma once

#include <vector>

#include "platform/render/painter.h"
#include "platform/render/rect_transform.h"
#include "platform/render/drawables.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Camera;
class Graphic;

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
// How a screen canvas scales its reference resolution to the window: Expand fits the whole
// reference in whatever the window's shape (the spare room goes to the anchors), Shrink fills the
// window with it, MatchWidthOrHeight follows the width, the height or a blend of the two.
enum class ScreenMatchMode { Expand, Shrink, MatchWidthOrHeight };
template <> struct EnumNames<ScreenMatchMode> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"Expand", "Shrink", "MatchWidthOrHeight"};
};
template <> struct EnumNames<RenderMode> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"ScreenSpaceOverlay", "WorldSpace"};
};

// From canvas units to screen pixels: screen = origin + (x, -y) * pixelsPerUnit.
struct CanvasMapping {
  Vec2 origin;
  Vec2 pixelsPerUnit{1, 1};
  ScreenRect ToScreen(const UiRect& r) const {
    return {origin.x + r.x * pixelsPerUnit.x, origin.y - (r.y + r.h) * pixelsPerUnit.y, r.w * pixelsPerUnit.x,
            r.h * pixelsPerUnit.y};
  }
  Vec2 ToCanvas(Vec2 screen) const {
    return {(screen.x - origin.x) / pixelsPerUnit.x, (origin.y - screen.y) / pixelsPerUnit.y};
  }
};

// One active object of the tree, in drawing order, with its rectangle.
struct UiNode {
  GameObject* object = nullptr;
  UiRect rect;
};

class Canvas : public Component {
  ZIRH_COMPONENT(Canvas)
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  // Higher orders draw over lower ones (and get the pointer first); a world canvas draws over the
  // sprites of its own order and lower, under those of higher orders.
  int sortingOrder = 0;
  // Screen space: the layout is made for this size and scaled to the window by screenMatchMode;
  // MatchWidthOrHeight matches its width (0), its height (1) or between.
  Vec2 referenceResolution{1280, 720};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
  float matchWidthOrHeight = 0.5f;

  // Lays the tree out for a screen of that size; fills nodes().
  void Layout(Vec2 screenSize);
  const std::vector<UiNode>& nodes() const { return nodes_; }
  // Screen space: pixels per canvas unit for that screen.
  float ScaleFactor(Vec2 screenSize) const;
  CanvasMapping ScreenMapping(Vec2 screenSize) const;
  // World space, seen through a camera.
  CanvasMapping WorldMapping(const Camera& camera, Vec2 screenSize) const;
  // The canvas's own rectangle in canvas units (after Layout).
  const UiRect& rootRect() const { return root_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class DrawList<Canvas>;
  void LayoutChildren(GameObject& object, const UiRect& rect);
  size_t drawSlot_ = static_cast<size_t>(-1);
  std::vector<UiNode> nodes_;
  UiRect root_;
};

}  // namespace zirh
