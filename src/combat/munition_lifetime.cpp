// The end of a munition's life.
#include "combat/munition_lifetime.h"

#include "platform/net/room_service.h"

namespace zirh {

Sequence RemoveOwnedAfter(Component* munition, float seconds) {
  co_await Wait(seconds);
  auto* view = munition->GetComponent<NetworkView>();
  if (view && view->IsMine()) RoomService::Of(munition->world()).Destroy(&munition->gameObject());
}

}  // namespace zirh
