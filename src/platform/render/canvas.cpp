// Canvas layout: every active object below the canvas gets a rectangle, parents before children.
#include "platform/render/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

void Canvas::Describe(TypeBuilder<Canvas>& t) {
  t.Field("renderMode", &Canvas::renderMode)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("screenMatchMode", &Canvas::screenMatchMode)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}
ZIRH_REGISTER_COMPONENT(Canvas, Component)

void Canvas::OnEnable() { world().Service<Drawables>().canvases.Add(*this); }
void Canvas::OnDisable() { world().Service<Drawables>().canvases.Remove(*this); }

float Canvas::ScaleFactor(Vec2 screen) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  const float sw = screen.x / referenceResolution.x, sh = screen.y / referenceResolution.y;
  if (screenMatchMode == ScreenMatchMode::Expand) return std::min(sw, sh);
  if (screenMatchMode == ScreenMatchMode::Shrink) return std::max(sw, sh);
  // Blend in log space so a window twice as wide and half as high keeps the scale at 1.
  float lw = std::log2(sw), lh = std::log2(sh);
  return std::exp2(lw + (lh - lw) * matchWidthOrHeight);
}

CanvasMapping Canvas::ScreenMapping(Vec2 screen) const {
  float s = ScaleFactor(screen);
  return {{0, screen.y}, {s, s}};
}

CanvasMapping Canvas::WorldMapping(const Camera& camera, Vec2 screen) const {
  Vec2 origin = camera.WorldToScreen(transform().position(), screen);
  Vec3 scale = transform().lossyScale();
  float ppu = camera.PixelsPerUnit(screen);
  return {origin, {ppu * scale.x, ppu * scale.y}};
}

void Canvas::Layout(Vec2 screen) {
  nodes_.clear();
  if (renderMode == RenderMode::ScreenSpaceOverlay) {
    float s = ScaleFactor(screen);
    root_ = {0, 0, screen.x / s, screen.y / s};
  } else {
    // A world canvas is as big as its own rectangle, with the object's position at its pivot.
    auto* rt = GetComponent<RectTransform>();
    Vec2 size = rt ? rt->sizeDelta : Vec2{100, 100};
    Vec2 pivot = rt ? rt->pivot : Vec2{0.5f, 0.5f};
    root_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  }
  if (auto* rt = GetComponent<RectTransform>()) rt->rect_ = root_;
  nodes_.push_back({&gameObject(), root_});
  for (Transform* child : transform().children()) LayoutChildren(child->gameObject(), root_);
}

void Canvas::LayoutChildren(GameObject& object, const UiRect& parent) {
  if (!object.activeSelf() || object.pendingDestroy()) return;
  // Scaled to nothing is hidden: neither drawn nor hit, with all it holds.
  const Vec3 scale = object.transform().localScale();
  if (scale.x == 0 || scale.y == 0) return;
  // A nested canvas draws itself.
  if (auto* nested = object.GetComponent<Canvas>(); nested && nested->enabled()) return;
  UiRect rect = parent;
  if (auto* rt = object.GetComponent<RectTransform>()) {
    rect = rt->Resolve(parent);
    rt->rect_ = rect;
  }
  nodes_.push_back({&object, rect});
  for (Transform* child : object.transform().children()) LayoutChildren(child->gameObject(), rect);
}

}  // namespace zirh
