// NetworkView: an object's identity in the room: its view id, its owner, its spawn data, and the
// remote calls sent to its copies on every machine.
#pragma once

#include <string>
#include <typeinfo>
#include <utility>

#include "platform/net/room_types.h"
#include "platform/net/rpc_arguments.h"
#include "platform/scene/component.h"
#include "platform/scene/rpc_names.h"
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

  // A remote call to the copies of this object, named by its handler:
  //   PV->RPC(&PlayerController::RPC_TakeDamage, RpcTarget::All, damage);
  // The arguments must fit the handler's parameters (a compile error otherwise); the wire name is
  // the one the handler's type registered with TypeBuilder::Rpc.
  template <class Owner, class... P, class... A>
  void RPC(void (Owner::*handler)(P...), RpcTarget target, A&&... args) {
    static_assert(sizeof...(A) == sizeof...(P),
                  "remote call: the number of arguments differs from the handler's number of parameters");
    if constexpr (sizeof...(A) == sizeof...(P)) {
      [[maybe_unused]] constexpr bool checked =
          detail::CheckRpcArguments(detail::RpcTypes<P...>{}, detail::RpcTypes<A...>{}, std::index_sequence_for<A...>{});
      const std::string* wireName = RpcNames<void (Owner::*)(P...)>::Find(handler);
      if (!wireName) return ReportUnregisteredRpc(typeid(Owner));
      SendRpc(*wireName, target, Values{detail::RpcValue<std::remove_cvref_t<P>>(std::forward<A>(args))...});
    }
  }
  // A call by its wire name as it travels, for code that relays or tests raw names.
  void SendRpc(const std::string& wireName, RpcTarget target, Values args);

 protected:
  void OnDestroy() override;

 private:
  void ReportUnregisteredRpc(const std::type_info& handlerClass);
};

}  // namespace zirh
