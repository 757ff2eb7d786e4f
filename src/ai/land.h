// Land: the repair land, an area tagged "Land/Repair" on which tanks regain health. It holds one
// counter of repair left, shared by everyone who repairs here and kept alike on every machine by
// remote calls; repairing stops once it is used up.
#pragma once

#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Text;

class Land : public Component {
  ZIRH_COMPONENT(Land)
 public:
  float effectCount = 100;
  Ref<Text> effectCountText;  // shows the whole part of effectCount
  Ref<NetworkView> PV;

  // Uses up repair on every machine.
  void DecreaseCount(float amount);

  void RPC_DecreaseCount(float amount);

 protected:
  void OnFirstFrame() override;
};

}  // namespace zirh
