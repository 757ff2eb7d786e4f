// DeathCam: on the player's camera; once the tank is destroyed, the camera glides to the unit
// that destroyed it.
#pragma once

#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class DeathCam : public Component {
  ZIRH_COMPONENT(DeathCam)
 public:
  // The tank's controller (its PlayerController); gone once the tank is destroyed.
  Ref<Component> player;
  // Set by the munition that destroys the tank, to its shooter.
  Ref<Transform> killer;
  Ref<NetworkView> PV;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void Update() override;

 private:
  // The tank's view goes with the tank; whether it was this machine's is kept.
  bool owned_ = false;
};

}  // namespace zirh
