// NetworkView: ownership and remote calls through the world's room service.
#include "platform/net/network_view.h"

#include "platform/net/room_service.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void NetworkView::Describe(TypeBuilder<NetworkView>& t) {
  t.Field("synchronizeTransform", &NetworkView::synchronizeTransform).Field("sendRate", &NetworkView::sendRate);
}
ZIRH_REGISTER_COMPONENT(NetworkView, Component)

bool NetworkView::IsMine() const { return RoomService::Of(world()).IsMine(*this); }

int NetworkView::OwnerActorNumber() const { return RoomService::Of(world()).OwnerOf(*this); }

void NetworkView::SendRpc(const std::string& wireName, RpcTarget target, Values args) {
  RoomService::Of(world()).SendRpc(*this, wireName, target, std::move(args));
}

void NetworkView::OnDestroy() {
  if (auto* s = world().FindService<RoomService>()) s->Unregister(*this);
}

}  // namespace zirh
