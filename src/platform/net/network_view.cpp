// NetworkView: ownership and remote calls through the world's room service.
#include "platform/net/network_view.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/net/room_service.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void NetworkView::Describe(TypeBuilder<NetworkView>& t) {
  t.Field("synchronizeTransform", &NetworkView::synchronizeTransform).Field("sendRate", &NetworkView::sendRate);
}
ZIRH_REGISTER_COMPONENT(NetworkView, Component)

bool NetworkView::IsMine() const { return RoomService::Of(world()).IsMine(*this); }

// A scene object carries owner 0, which the service turns into the current host's actor number, so
// this answer can change when the host changes while ownerActor stays 0.
int NetworkView::OwnerActorNumber() const { return RoomService::Of(world()).OwnerOf(*this); }

void NetworkView::SendRpc(const std::string& wireName, RpcTarget target, Values args) {
  RoomService::Of(world()).SendRpc(*this, wireName, target, std::move(args));
}

namespace {

std::string ReadableName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so the pointer has to be released with free
  // and not delete.
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  // The text is copied into the returned string before the buffer is freed. When demangling fails,
  // the raw type name is used, so the log still names some class.
  return status == 0 && name ? name.get() : type.name();
}

}  // namespace

void NetworkView::ReportUnregisteredRpc(const std::type_info& handlerClass) {
  const std::string name = ReadableName(handlerClass);
  world().log().Error(
      "remote call on '{}' not sent: the handler is a member of {} that no type registered as a remote call; "
      "add .Rpc(\"RPC_...\", &{}::RPC_...) to the Describe of the component that declares it",
      gameObject().name, name, name);
}

void NetworkView::OnDestroy() {
  // The service may be absent here, and then there is no registration to take back.
  if (auto* s = world().FindService<RoomService>()) s->Unregister(*this);
}

}  // namespace zirh
