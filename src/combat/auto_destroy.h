// AutoDestroy: the timed self-removal of short-lived objects (effects, notices, marks), locally or
// over the room service.
#pragma once

#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class AutoDestroy : public Component {
  ZIRH_COMPONENT(AutoDestroy)
 public:
  Ref<NetworkView> PV;
  float delay = 0;
  bool useNetwork = true;

  Sequence LateDestroy();
  void RPC_Destroy(int id);

 protected:
  void OnFirstFrame() override;
};

}  // namespace zirh
