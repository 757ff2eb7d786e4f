// GamepadKeys: lets desktop players drive as phone players do. The arrow keys, WASD and a
// controller's stick and buttons press and release the on-screen pad's buttons, whose events then
// reach the gamepad exactly as a finger's would.
#pragma once

#include <array>

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Selectable;

class GamepadKeys : public Component {
  ZIRH_COMPONENT(GamepadKeys)
 public:
  Ref<Selectable> up, down, left, right;
  Ref<Selectable> shoot, reload, stopDrop;
  // How far the stick must lean to press a direction.
  float stickThreshold = 0.5f;

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  // Presses or releases one button when what the keys want changes.
  void Hold(Ref<Selectable>& button, bool& held, bool want);
  std::array<bool, 7> held_{};
};

}  // namespace zirh
