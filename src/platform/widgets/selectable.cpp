// Selectable: pressed and disabled states, and presses from code.
#include "platform/widgets/selectable.h"

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/event_system.h"

namespace zirh {

void Selectable::Describe(TypeBuilder<Selectable>& t) {
  t.Field("interactable", &Selectable::interactable)
      .Field("transition", &Selectable::transition)
      .Field("targetGraphic", &Selectable::targetGraphic)
      .Field("normalColor", &Selectable::normalColor)
      .Field("pressedColor", &Selectable::pressedColor)
      .Field("disabledColor", &Selectable::disabledColor)
      .Field("onPointerDown", &Selectable::onPointerDown)
      .Field("onPointerUp", &Selectable::onPointerUp)
      .Operation("Press", &Selectable::Press)
      .Operation("Release", &Selectable::Release);
}
ZIRH_REGISTER_COMPONENT(Selectable, Component)

bool Selectable::IsInteractable() const { return interactable && isActiveAndEnabled() && !gameObject().pendingDestroy(); }

void Selectable::Press() {
  if (!IsInteractable() || pressed_) return;
  OnPointerDown({});
}

void Selectable::Release() {
  if (!pressed_) return;
  OnPointerUp({});
}

void Selectable::OnPointerDown(const PointerEventData&) {
  pressed_ = true;
  onPointerDown.Invoke(*this, "onPointerDown");
}

void Selectable::OnPointerUp(const PointerEventData&) {
  if (!pressed_) return;
  pressed_ = false;
  onPointerUp.Invoke(*this, "onPointerUp");
}

void Selectable::OnEnable() { EventSystem::Of(world()); }

void Selectable::OnDisable() {
  // A hidden widget lets go, so a held pad button does not stay held.
  if (pressed_) OnPointerUp({});
  if (auto* es = world().FindService<EventSystem>(); es && es->selected() == this) es->SetSelected(nullptr);
}

Graphic* Selectable::OwnGraphic() {
  // Components go only with their object and are only ever added at the end: the first graphic
  // found stays the first, and a search that found none holds until another component comes.
  const size_t count = gameObject().components().size();
  if (!ownGraphic_ && count != searchedComponents_) {
    ownGraphic_ = GetComponent<Graphic>();
    searchedComponents_ = count;
  }
  return ownGraphic_;
}

void Selectable::LateUpdate() {
  if (transition == Transition::None) return;
  Graphic* g = targetGraphic.get();
  if (!g) g = OwnGraphic();
  if (!g) return;
  g->tint = !interactable ? disabledColor : pressed_ ? pressedColor : normalColor;
}

}  // namespace zirh
