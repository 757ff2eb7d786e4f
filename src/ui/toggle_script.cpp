// The two-object switch.
#include "ui/toggle_script.h"

#include "platform/scene/type_builder.h"

namespace zirh {

// Flips two objects independently through the Toggle operation: an unset reference is skipped, and
// two that start in the same state stay alike.
void ToggleScript::Describe(TypeBuilder<ToggleScript>& t) {
  t.Field("_1", &ToggleScript::_1).Field("_2", &ToggleScript::_2).Operation("Toggle", &ToggleScript::Toggle);
}
ZIRH_REGISTER_COMPONENT(ToggleScript, Component)

void ToggleScript::Toggle() {
  if (_1) _1->SetActive(!_1->activeSelf());
  if (_2) _2->SetActive(!_2->activeSelf());
}

}  // namespace zirh
