// The diagnostics component.
#include "ui/debug_script.h"

#include "platform/input/input.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

void DebugScript::Describe(TypeBuilder<DebugScript>& t) {
  t.Field("listBox", &DebugScript::listBox)
      .Field("betterTextArea", &DebugScript::betterTextArea)
      .Field("publicAndReadOnlyText", &DebugScript::publicAndReadOnlyText)
      .Field("retreatAndSpotDistance", &DebugScript::retreatAndSpotDistance)
      .Field("showField", &DebugScript::showField)
      .Operation("Button", &DebugScript::Button);
}
ZIRH_REGISTER_COMPONENT(DebugScript, Component)

void DebugScript::Button() { betterTextArea += "X"; }

// The focus is read once a frame: the change of focus is logged in the frame after it.
void DebugScript::Update() {
  const Input* input = world().FindService<Input>();
  const bool focused = !input || input->hasFocus();
  if (focused == focused_) return;
  focused_ = focused;
  world().log().Info(focused ? "NOT IN BACKGROUND" : "IT IS!");
}

}  // namespace zirh
