// Button clicks.
#include "platform/widgets/button.h"

#include "platform/scene/type_builder.h"

namespace zirh {

// Pointer clicks and calls from code both go through Click, so its one interactable check guards
// onClick for either route.
void Button::Describe(TypeBuilder<Button>& t) {
  t.Field("onClick", &Button::onClick).Field("cancel", &Button::cancel).Operation("Click", &Button::Click);
}
ZIRH_REGISTER_COMPONENT(Button, Selectable)

void Button::Click() {
  if (!IsInteractable()) return;
  onClick.Invoke(*this, "onClick");
}

void Button::OnPointerClick(const PointerEventData&) { Click(); }

}  // namespace zirh
