// Keyboard and controller input for the on-screen pad.
#include "player/gamepad_keys.h"

#include "platform/input/input.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/selectable.h"

namespace zirh {

void GamepadKeys::Describe(TypeBuilder<GamepadKeys>& t) {
  t.Field("up", &GamepadKeys::up)
      .Field("down", &GamepadKeys::down)
      .Field("left", &GamepadKeys::left)
      .Field("right", &GamepadKeys::right)
      .Field("shoot", &GamepadKeys::shoot)
      .Field("reload", &GamepadKeys::reload)
      .Field("stopDrop", &GamepadKeys::stopDrop)
      .Field("stickThreshold", &GamepadKeys::stickThreshold);
}
ZIRH_REGISTER_COMPONENT(GamepadKeys, Component)

void GamepadKeys::Update() {
  const Input& in = world().Service<Input>();
  // The axes join the arrows, WASD and the stick; the stick must lean past the threshold.
  const float h = in.GetAxis("Horizontal"), v = in.GetAxis("Vertical");
  Hold(up, held_[0], v >= stickThreshold || in.GetControllerButton("DPadUp"));
  Hold(down, held_[1], v <= -stickThreshold || in.GetControllerButton("DPadDown"));
  Hold(left, held_[2], h <= -stickThreshold || in.GetControllerButton("DPadLeft"));
  Hold(right, held_[3], h >= stickThreshold || in.GetControllerButton("DPadRight"));
  // The keyboard fires, reloads and ends a drop through the tank itself (Space, R, X).
  Hold(shoot, held_[4], in.GetControllerButton("A") || in.GetControllerButton("RightShoulder"));
  Hold(reload, held_[5], in.GetControllerButton("X"));
  Hold(stopDrop, held_[6], in.GetControllerButton("B"));
}

void GamepadKeys::Hold(Ref<Selectable>& button, bool& held, bool want) {
  if (want == held || !button) return;
  held = want;
  if (want) button->Press();
  else button->Release();
}

void GamepadKeys::OnDisable() {
  // The pad's buttons let go by themselves when hidden; start again from nothing held.
  held_.fill(false);
}

}  // namespace zirh
