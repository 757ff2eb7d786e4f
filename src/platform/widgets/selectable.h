// Selectable: the base of widgets that take the pointer (buttons, sliders, toggles, input fields,
// drop-downs): the interactable flag, press and release events, and the pressed or disabled tint.
#pragma once

#include "platform/render/graphic.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"
#include "platform/widgets/widget_event.h"

namespace zirh {

// Where the pointer is, for the widget under it.
struct PointerEventData {
  int pointerId = 0;  // 0 is the mouse, touches count from 1
  Vec2 screenPosition;
  Vec2 canvasPosition;  // in the canvas units of the widget's canvas
};

enum class Transition { None, ColorTint };
template <> struct EnumNames<Transition> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"None", "ColorTint"};
};

class Selectable : public Component {
  ZIRH_COMPONENT(Selectable)
 public:
  bool interactable = true;
  // ColorTint multiplies the target graphic by the colour of the state; None leaves it.
  Transition transition = Transition::ColorTint;
  // The graphic tinted by state; the own object's graphic when not set.
  Ref<Graphic> targetGraphic;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  WidgetEvent<> onPointerDown;
  WidgetEvent<> onPointerUp;

  // Takes events: interactable, enabled and shown.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }

  // Press and release from code (keys driving the on-screen pad): the same as a pointer, without
  // a click; nothing happens while the widget is not interactable.
  void Press();
  void Release();

  // Called by the event system.
  virtual void OnPointerDown(const PointerEventData& e);
  virtual void OnPointerUp(const PointerEventData& e);
  // Released over the widget it was pressed on.
  virtual void OnPointerClick(const PointerEventData& e) { (void)e; }
  virtual void OnDrag(const PointerEventData& e) { (void)e; }
  // Keyboard focus moved to this widget, or away from it.
  virtual void OnSelect() {}
  virtual void OnDeselect() {}

 protected:
  void OnEnable() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  // The graphic on the widget's own object that the tint falls back to, looked up once.
  Graphic* OwnGraphic();
  bool pressed_ = false;
  Graphic* ownGraphic_ = nullptr;
  size_t searchedComponents_ = 0;
};

}  // namespace zirh
