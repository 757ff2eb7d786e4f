// The band at the view's edge where unit markers stand.
#include "ui/edge_marker_band.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/canvas.h"
#include "platform/render/drawables.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/widgets/image.h"
#include "platform/widgets/selectable.h"
#include "ui/enemy_indicator.h"

namespace zirh {

namespace {
// Below this opacity an image is no panel the player reads.
constexpr float kSeenAlpha = 0.05f;
// A rectangle larger than this share of the screen is a backdrop (a pop-up's shade, a full
// panel), not a control the band must go round.
constexpr float kBackdropShare = 0.25f;
}  // namespace

bool EdgeMarkerBand::NewFrame(World& world, int64_t frame) {
  frame_ = frame;
  toShow_ = true;
  const Camera* view = nullptr;
  auto& drawables = world.Service<Drawables>();
  for (const Camera* c : drawables.cameras)
    if (!view || c->depth >= view->depth) view = c;
  hasView_ = view != nullptr;
  if (!view) return false;
  const Vec2 screen = Renderer::Of(world).screenSize();
  const float halfW = halfW_, halfH = halfH_;
  halfH_ = view->orthographicSize;
  halfW_ = screen.y > 0 ? halfH_ * screen.x / screen.y : halfH_;
  const Vec3 eye = view->transform().position();
  eye_ = {eye.x, eye.y};
  keepClearNow_.clear();
  if (screen.x > 0 && screen.y > 0) FindControls(world, screen);
  // The canvases' rectangles, flags and colours are plain fields that nothing reports changing,
  // so the walk above is what tells a still screen; it spares cutting the slots again.
  if (layout_ == 0 || halfW != halfW_ || halfH != halfH_ || keepClearNow_ != keepClear_) {
    keepClear_.swap(keepClearNow_);
    ++layout_;
  }
  return true;
}

void EdgeMarkerBand::FindControls(World& world, Vec2 screen) {
  auto& drawables = world.Service<Drawables>();
  // Screen pixels to world units about the eye (y up).
  const float unit = 2 * halfH_ / screen.y;
  for (Canvas* canvas : drawables.canvases) {
    if (canvas->renderMode != RenderMode::ScreenSpaceOverlay) continue;
    // As this frame has changed it: without a window nothing else lays it out.
    canvas->Layout(screen);
    const CanvasMapping toScreen = canvas->ScreenMapping(screen);
    for (const UiNode& node : canvas->nodes()) {
      const GameObject& o = *node.object;
      if (o.pendingDestroy()) continue;
      const Selectable* control = o.GetComponent<Selectable>();
      const Image* panel = control ? nullptr : o.GetComponent<Image>();
      if (!(control && control->enabled()) && !(panel && panel->enabled() && panel->color.a > kSeenAlpha)) continue;
      const ScreenRect r = toScreen.ToScreen(node.rect);
      if (r.w <= 0 || r.h <= 0 || r.w * r.h > kBackdropShare * screen.x * screen.y) continue;
      keepClearNow_.push_back({(r.x - screen.x / 2) * unit, (screen.y / 2 - r.y - r.h) * unit,
                               (r.x + r.w - screen.x / 2) * unit, (screen.y / 2 - r.y) * unit});
    }
  }
}

EdgeMarkerBand::Band& EdgeMarkerBand::BandFor(float margin, float spacing) {
  spacing = std::max(spacing, 0.05f);
  for (Band& b : bands_)
    if (b.margin == margin && b.spacing == spacing) {
      if (b.layout != layout_) Build(b);
      if (b.frame != frame_) {
        b.frame = frame_;
        std::fill(b.claims.begin(), b.claims.end(), Claim{});
      }
      return b;
    }
  Band& b = bands_.emplace_back();
  b.margin = margin;
  b.spacing = spacing;
  Build(b);
  b.frame = frame_;
  return b;
}

void EdgeMarkerBand::Build(Band& b) const {
  b.layout = layout_;
  b.w = std::max(halfW_ - b.margin, 0.1f);
  b.h = std::max(halfH_ - b.margin, 0.1f);
  b.perimeter = 4 * (b.w + b.h);
  const int n = std::max(1, static_cast<int>(b.perimeter / b.spacing));
  b.slotLength = b.perimeter / static_cast<float>(n);
  b.perSlot = 1 / b.slotLength;
  // A slot is closed when a marker anywhere in it could touch a control: its centre is within a
  // marker's width of one (half the marker, and half the slot).
  std::vector<bool> open(n, true);
  for (int i = 0; i < n; ++i) {
    const Vec2 c = PointAt(b, (static_cast<float>(i) + 0.5f) * b.slotLength);
    for (const Rect& r : keepClear_)
      if (c.x > r.x0 - b.spacing && c.x < r.x1 + b.spacing && c.y > r.y0 - b.spacing && c.y < r.y1 + b.spacing) {
        open[i] = false;
        break;
      }
  }
  // The nearest open slot round the ring, each way in two laps.
  b.nearestOpen.assign(n, -1);
  std::vector<int> steps(n, INT_MAX);
  for (int i = 0; i < n; ++i)
    if (open[i]) b.nearestOpen[i] = i, steps[i] = 0;
  for (int t = 0, last = -1; t < 2 * n; ++t) {
    const int i = t % n;
    if (open[i]) last = t;
    else if (last >= 0 && t - last < steps[i]) steps[i] = t - last, b.nearestOpen[i] = last % n;
  }
  for (int t = 2 * n - 1, last = -1; t >= 0; --t) {
    const int i = t % n;
    if (open[i]) last = t;
    else if (last >= 0 && last - t < steps[i]) steps[i] = last - t, b.nearestOpen[i] = last % n;
  }
  b.claims.assign(n, {});
}

// From the lower left corner, counter-clockwise: bottom, right, top, left. `upright`: the point
// is on the left or right side.
float EdgeMarkerBand::Along(const Band& b, Vec2 p, bool upright) const {
  if (upright) return p.x > 0 ? 2 * b.w + std::clamp(p.y + b.h, 0.0f, 2 * b.h)
                              : 4 * b.w + 2 * b.h + std::clamp(b.h - p.y, 0.0f, 2 * b.h);
  return p.y < 0 ? std::clamp(p.x + b.w, 0.0f, 2 * b.w) : 2 * b.w + 2 * b.h + std::clamp(b.w - p.x, 0.0f, 2 * b.w);
}

Vec2 EdgeMarkerBand::PointAt(const Band& b, float s) const {
  s = std::fmod(s, b.perimeter);
  if (s < 0) s += b.perimeter;
  if (s < 2 * b.w) return {s - b.w, -b.h};
  s -= 2 * b.w;
  if (s < 2 * b.h) return {b.w, s - b.h};
  s -= 2 * b.h;
  if (s < 2 * b.w) return {b.w - s, b.h};
  s -= 2 * b.w;
  return {-b.w, b.h - s};
}

EdgeMarkerBand::Spot EdgeMarkerBand::Place(World& world, EnemyIndicator& marker, Vec2 unit, float margin,
                                           float spacing) {
  if (!PrepareFrame(world, world.clock().frameCount())) return {Placement::InSight, unit};
  const float dx = unit.x - eye_.x, dy = unit.y - eye_.y;
  if (std::abs(dx) <= halfW_ && std::abs(dy) <= halfH_) return {Placement::InSight, unit};
  Band& b = BandFor(margin, spacing);
  // Along the line from the view's centre to the unit, onto the inset rectangle.
  const float kx = b.w / std::max(std::abs(dx), 1e-4f), ky = b.h / std::max(std::abs(dy), 1e-4f);
  const float k = std::min(kx, ky);
  Vec2 at{dx * k, dy * k};
  const int n = static_cast<int>(b.claims.size());
  const int through = std::min(static_cast<int>(Along(b, at, kx <= ky) * b.perSlot), n - 1);
  const int slot = b.nearestOpen[through];
  if (slot < 0) return {Placement::Hidden, unit};
  // Pointing through a control: at the nearest open place beside it.
  if (slot != through) at = PointAt(b, (static_cast<float>(slot) + 0.5f) * b.slotLength);
  const float distance2 = dx * dx + dy * dy;
  int evicted[5];
  int evictions = 0;
  // Its own slot first: a nearer unit's marker there settles it at once.
  const Claim& own = b.claims[slot];
  if (own.marker) {
    if (own.distance2 <= distance2) return {Placement::Hidden, unit};
    evicted[evictions++] = slot;
  }
  // Then the slots that may hold a marker within a marker's width: two each way, as near a corner
  // a marker two slots along can be closer than the slots' length.
  const int reach = std::min(2, (n - 1) / 2);
  const float spacing2 = b.spacing * b.spacing;
  for (int off = -reach; off <= reach; ++off) {
    if (off == 0) continue;
    int i = slot + off;
    if (i < 0) i += n;
    else if (i >= n) i -= n;
    const Claim& c = b.claims[i];
    if (!c.marker) continue;
    const float ox = c.at.x - at.x, oy = c.at.y - at.y;
    if (ox * ox + oy * oy >= spacing2) continue;
    if (c.distance2 <= distance2) return {Placement::Hidden, unit};
    evicted[evictions++] = i;
  }
  for (int e = 0; e < evictions; ++e) b.claims[evicted[e]] = {};
  b.claims[slot] = {&marker, at, distance2};
  return {Placement::Shown, {eye_.x + at.x, eye_.y + at.y}};
}

void EdgeMarkerBand::EndFrame() {
  if (!toShow_) return;
  toShow_ = false;
  shownNow_.clear();
  for (const Band& b : bands_)
    if (b.frame == frame_)
      for (const Claim& c : b.claims)
        if (c.marker) shownNow_.push_back(c.marker);
  std::sort(shownNow_.begin(), shownNow_.end());
  // Those drawn until now that lost their places (the others hid themselves as they asked).
  for (EnemyIndicator* marker : shown_)
    if (!std::binary_search(shownNow_.begin(), shownNow_.end(), marker)) marker->ShowMarker(false);
  for (EnemyIndicator* marker : shownNow_) marker->ShowMarker(true);
  shown_.swap(shownNow_);
}

void EdgeMarkerBand::Forget(const EnemyIndicator& marker) {
  std::erase(shown_, &marker);
  if (!toShow_) return;  // this frame's places are shown and no longer read
  for (Band& b : bands_)
    if (b.frame == frame_)
      for (Claim& c : b.claims)
        if (c.marker == &marker) c = {};
}

}  // namespace zirh
