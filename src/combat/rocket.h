// Rocket: the ally units' munition that explodes at its first collision and damages the enemies
// around it.
#pragma once

#include <string>

#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Rigidbody2D;

class Rocket : public Component {
  ZIRH_COMPONENT(Rocket)
 public:
  float explosionRange = 1;
  Ref<NetworkView> PV;
  Ref<Rigidbody2D> rb;
  float lifeTime = 5;
  float damage = 0;
  Ref<Transform> owner;
  std::string ownerTag;

  Sequence LateDestroy(float time);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
};

}  // namespace zirh
