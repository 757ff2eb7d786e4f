// Pointer routing: canvases from the topmost down, each from its last drawn graphic back; the
// first raycast target hit decides, and the nearest Selectable on or above it takes the event.
#include "platform/widgets/event_system.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/canvas.h"
#include "platform/render/drawables.h"
#include "platform/render/graphic.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/widgets/button.h"

namespace zirh {

EventSystem::EventSystem(World& world) : world_(world) {}

EventSystem& EventSystem::Of(World& world) { return world.Service<EventSystem>(world); }

namespace {

bool HasRaycastTarget(GameObject& o) {
  for (auto& c : o.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled() && g->raycastTarget) return true;
  return false;
}

// The top camera that shows a world canvas: its mapping is what the user sees.
const Camera* CameraFor(const Canvas& canvas, const std::vector<Camera*>& cameras) {
  const Camera* best = nullptr;
  for (Camera* c : cameras)
    if (c->Renders(canvas.gameObject().layer) && (!best || c->depth >= best->depth)) best = c;
  return best;
}

}  // namespace

Vec2 EventSystem::screenSize() const {
  if (auto* r = world_.FindService<Renderer>()) return r->screenSize();
  return {1280, 720};
}

void EventSystem::LayoutAll() {
  Vec2 screen = screenSize();
  for (Canvas* c : world_.Service<Drawables>().canvases) c->Layout(screen);
}

std::vector<Canvas*> EventSystem::CanvasesTopDown() {
  LayoutAll();
  std::vector<Canvas*> canvases = world_.Service<Drawables>().canvases.items();
  // Screen canvases lie over world ones; within each kind, higher sorting orders on top.
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) {
    bool sa = a->renderMode == RenderMode::ScreenSpaceOverlay, sb = b->renderMode == RenderMode::ScreenSpaceOverlay;
    if (sa != sb) return sa;
    return a->sortingOrder > b->sortingOrder;
  });
  return canvases;
}

std::optional<CanvasMapping> EventSystem::MappingOf(const Canvas& canvas) const {
  Vec2 screen = screenSize();
  if (canvas.renderMode == RenderMode::ScreenSpaceOverlay) return canvas.ScreenMapping(screen);
  const Camera* cam = CameraFor(canvas, world_.Service<Drawables>().cameras.items());
  if (!cam) return std::nullopt;
  return canvas.WorldMapping(*cam, screen);
}

UiHit EventSystem::Raycast(Vec2 pos) {
  for (Canvas* canvas : CanvasesTopDown()) {
    std::optional<CanvasMapping> m = MappingOf(*canvas);
    if (!m) continue;
    Vec2 at = m->ToCanvas(pos);
    auto& nodes = canvas->nodes();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
      if (it->rect.Contains(at) && !it->object->pendingDestroy() && HasRaycastTarget(*it->object))
        return {it->object, canvas, at};
  }
  return {};
}

Selectable* EventSystem::WidgetAt(Vec2 pos) {
  UiHit hit = Raycast(pos);
  if (!hit.object) return nullptr;
  Selectable* s = hit.object->GetComponentInParent<Selectable>();
  return s && s->IsInteractable() ? s : nullptr;
}

void EventSystem::SetSelected(Selectable* widget) {
  Selectable* old = selected_.get();
  if (old == widget) return;
  selected_ = Ref<Selectable>(widget);
  if (old) old->OnDeselect();
  if (widget && selected_.get() == widget) widget->OnSelect();
}

PointerEventData EventSystem::Data(int id, Vec2 pos, Canvas* canvas, Selectable*) {
  PointerEventData e;
  e.pointerId = id;
  e.screenPosition = pos;
  if (canvas) e.canvasPosition = MappingOf(*canvas).value_or(canvas->ScreenMapping(screenSize())).ToCanvas(pos);
  return e;
}

void EventSystem::PointerDown(int id, Vec2 pos) {
  UiHit hit = Raycast(pos);
  Selectable* s = hit.object ? hit.object->GetComponentInParent<Selectable>() : nullptr;
  if (s && !s->IsInteractable()) s = nullptr;
  SetSelected(s);
  if (!s) return;
  presses_[id] = {Ref<Selectable>(s), hit.canvas};
  s->OnPointerDown(Data(id, pos, hit.canvas, s));
}

void EventSystem::PointerMove(int id, Vec2 pos) {
  auto it = presses_.find(id);
  if (it == presses_.end()) return;
  Selectable* s = it->second.widget.get();
  if (s && s->IsInteractable()) s->OnDrag(Data(id, pos, it->second.canvas, s));
}

void EventSystem::PointerUp(int id, Vec2 pos) {
  auto it = presses_.find(id);
  if (it == presses_.end()) return;
  Press press = it->second;
  presses_.erase(it);
  Selectable* s = press.widget.get();
  if (!s) return;
  PointerEventData e = Data(id, pos, press.canvas, s);
  s->OnPointerUp(e);
  // A click needs the release over the widget that was pressed, still interactable.
  if (!s->IsInteractable() || WidgetAt(pos) != s) return;
  Click(*s, e);
}

void EventSystem::Click(Selectable& widget, const PointerEventData& e) {
  if (world_.tracing()) world_.Trace({{"event", "click"}, {"widget", widget.gameObject().name}});
  widget.OnPointerClick(e);
}

Button* EventSystem::Cancel() {
  Button* button = nullptr;
  PointerEventData e;
  // The same order as the pointer's: canvases from the topmost down, each from its last drawn
  // widget back, so a pop-up's button wins over the panel it opened over.
  for (Canvas* canvas : CanvasesTopDown()) {
    std::optional<CanvasMapping> m = MappingOf(*canvas);
    if (!m) continue;
    auto& nodes = canvas->nodes();
    for (auto it = nodes.rbegin(); it != nodes.rend() && !button; ++it) {
      auto* b = it->object->GetComponent<Button>();
      if (!b || !b->cancel || !b->IsInteractable() || it->object->pendingDestroy()) continue;
      const ScreenRect r = m->ToScreen(it->rect);
      button = b;
      e.screenPosition = {r.x + r.w / 2, r.y + r.h / 2};
      e.canvasPosition = it->rect.center();
    }
    if (button) break;
  }
  // Under a screen without a close button (the wait screen) Escape closes nothing, as a finger
  // could not reach the button either. (WidgetAt lays the canvases out again: nodes are stale.)
  if (!button || WidgetAt(e.screenPosition) != button) return nullptr;
  Click(*button, e);
  return button;
}

void EventSystem::BeginFrame() {
  Input* input = world_.FindService<Input>();
  if (!input) return;
  for (const PointerEvent& e : input->pointerEvents()) {
    switch (e.type) {
      case PointerEventType::Down: PointerDown(e.id, e.position); break;
      case PointerEventType::Move: PointerMove(e.id, e.position); break;
      case PointerEventType::Up: PointerUp(e.id, e.position); break;
    }
  }
  if (input->GetKeyDown("Escape")) Cancel();
}

}  // namespace zirh
