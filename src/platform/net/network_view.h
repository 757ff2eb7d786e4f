// NetworkView: an object's identity in the room: its view id, its owner, its spawn data, and the
// remote calls sent to its copies on every machine.
#pragma once

#include <string>
#include <utility>

#include "platform/net/room_types.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"
#include "platform/scene/value.h"

namespace zirh {

class NetworkView : public Component {
  ZIRH_COMPONENT(NetworkView)
 public:
  // Data settings.
  bool synchronizeTransform = false;  // the owner sends position, rotation and velocity
  float sendRate = 15;                // transform updates per second

  // Set by the room service.
  int viewId = 0;
  int ownerActor = 0;  // 0: a scene object, which belongs to the room host
  Values instantiationData;
  std::string templateName;

  int ViewID() const { return viewId; }
  bool isSceneObject() const { return ownerActor == 0; }
  // This machine steers the object: offline always; online its owner, or the host for scene objects.
  bool IsMine() const;
  int OwnerActorNumber() const;

  template <class... A> void RPC(const std::string& wireName, RpcTarget target, A&&... args) {
    Values values{ToValue(std::forward<A>(args))...};
    SendRpc(wireName, target, std::move(values));
  }
  void SendRpc(const std::string& wireName, RpcTarget target, Values args);

 protected:
  void OnDestroy() override;
};

}  // namespace zirh
