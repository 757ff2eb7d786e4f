// EventSystem: routes the pointer (mouse and touches) to the topmost interactable widget under
// it, keeps the keyboard focus, and lets Escape close the topmost panel or pop-up. Hidden and
// non-interactable widgets get nothing; a non-interactable widget still hides what lies under it.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/render/canvas.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"
#include "platform/scene/world_system.h"
#include "platform/widgets/selectable.h"

namespace zirh {

class Button;
class World;

struct UiHit {
  GameObject* object = nullptr;  // the graphic's object
  Canvas* canvas = nullptr;
  Vec2 canvasPosition;
};

class EventSystem : public WorldSystem {
 public:
  explicit EventSystem(World& world);
  static EventSystem& Of(World& world);

  // The topmost raycast target under a screen position (after laying the canvases out).
  UiHit Raycast(Vec2 screenPosition);
  // The widget that takes events at a screen position: the nearest Selectable on or above the
  // topmost target; null when there is none or it is not interactable.
  Selectable* WidgetAt(Vec2 screenPosition);

  // The screen the pointer is on: the renderer's, else the 1280x720 reference size.
  Vec2 screenSize() const;
  // The canvases in the order the pointer meets them: screen canvases over world ones, higher
  // sorting orders first. Laid out for the screen.
  std::vector<Canvas*> CanvasesTopDown();
  // From a canvas to the screen; none for a world canvas that no camera shows.
  std::optional<CanvasMapping> MappingOf(const Canvas& canvas) const;

  // Escape: clicks the topmost shown, interactable cancel button (the close or back button of the
  // panel or pop-up drawn over all others that has one), exactly as a click on it would; with
  // none shown it does nothing. Returns the button clicked, or null.
  Button* Cancel();

  // Keyboard focus (an input field).
  Selectable* selected() const { return selected_.get(); }
  void SetSelected(Selectable* widget);

  // Routes the pointer events of this frame's input; runs at the start of the frame.
  void BeginFrame() override;
  int order() const override { return -50; }

 private:
  struct Press {
    Ref<Selectable> widget;
    Canvas* canvas = nullptr;
  };
  void LayoutAll();
  void PointerDown(int id, Vec2 pos);
  void PointerMove(int id, Vec2 pos);
  void PointerUp(int id, Vec2 pos);
  PointerEventData Data(int id, Vec2 pos, Canvas* canvas, Selectable* widget);
  // The click of a pointer (or of Escape) on a widget: traced, then delivered.
  void Click(Selectable& widget, const PointerEventData& e);
  World& world_;
  Ref<Selectable> selected_;
  std::map<int, Press> presses_;
};

}  // namespace zirh
