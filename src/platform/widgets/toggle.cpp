// Toggle state and check mark.
#include "platform/widgets/toggle.h"

#include "platform/scene/type_builder.h"

namespace zirh {

// Keeps an on or off state and mirrors it in the enabled flag of its graphic. Clicks go through
// SetIsOn, which notifies; creation and the late pass only bring the graphic in line.
void Toggle::Describe(TypeBuilder<Toggle>& t) {
  t.Field("isOn", &Toggle::isOn)
      .Field("graphic", &Toggle::graphic)
      .Field("onValueChanged", &Toggle::onValueChanged)
      .Operation("SetIsOn", &Toggle::SetIsOn);
}
ZIRH_REGISTER_COMPONENT(Toggle, Selectable)

void Toggle::SetIsOn(bool on) {
  // A listener that sets the same state again ends here instead of running the event in a loop.
  if (isOn == on) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Invoke(*this, "onValueChanged", isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn = on;
  if (Graphic* g = graphic.get()) g->SetEnabled(isOn);
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn);
}

void Toggle::OnCreate() { SetIsOnWithoutNotify(isOn); }

void Toggle::LateUpdate() {
  Selectable::LateUpdate();
  // Catches isOn written directly or a graphic assigned later.
  if (Graphic* g = graphic.get(); g && g->enabled() != isOn) g->SetEnabled(isOn);
}

}  // namespace zirh
