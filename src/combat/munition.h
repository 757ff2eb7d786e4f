// Munition: what every munition the munition factory launches carries (its view and body, its
// lifetime, its damage and who fired it), its removal after its lifetime, and its killfeed call.
#pragma once

#include <string>

#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Rigidbody2D;

class Munition : public Component {
  ZIRH_COMPONENT(Munition)
 public:
  Ref<NetworkView> PV;
  Ref<Rigidbody2D> rb;
  float lifeTime = 5;
  // Set by the factory on the firing machine; the other machines' copies keep the template's.
  float damage = 0;
  Ref<Transform> owner;
  std::string ownerTag;

  // Sends "RPC_CreateKillfeed" with the killer, the icon and the victim to all.
  virtual void CreateKillfeed(const std::string& name1, const std::string& icon, const std::string& name2);
  // Waits time seconds of game time, then removes the munition on every machine when this
  // machine owns it.
  Sequence LateDestroy(float time);
  void RPC_CreateKillfeed(std::string name1, std::string icon, std::string name2);

 protected:
  void OnCreate() override;
  // The lifetime starts with the first frame.
  void OnFirstFrame() override;
};

}  // namespace zirh
