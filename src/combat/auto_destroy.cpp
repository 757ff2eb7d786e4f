// Timed self-removal.
#include "combat/auto_destroy.h"

#include "platform/net/room_service.h"
#include "platform/scene/type_builder.h"

namespace zirh {

// Removes its object after a delay, either on each machine by itself or, with useNetwork, through
// the owner, whose timer sends a call that its own copy answers by destroying the object.
void AutoDestroy::Describe(TypeBuilder<AutoDestroy>& t) {
  t.Field("delay", &AutoDestroy::delay).Field("useNetwork", &AutoDestroy::useNetwork).Rpc("RPC_Destroy", &AutoDestroy::RPC_Destroy);
}
ZIRH_REGISTER_COMPONENT(AutoDestroy, Component)

void AutoDestroy::OnFirstFrame() {
  if (!useNetwork) {
    // Each machine removes its own copy, delay seconds after that copy started.
    world().Destroy(&gameObject(), delay);
    return;
  }
  PV = Ref<NetworkView>(GetComponent<NetworkView>());
  // Without a view, or on a copy owned elsewhere, no timer starts here.
  if (PV && PV->IsMine()) StartSequence(LateDestroy());
}

Sequence AutoDestroy::LateDestroy() {
  co_await Wait(delay);
  if (PV) PV->RPC(&AutoDestroy::RPC_Destroy, RpcTarget::All, PV->viewId);
}

void AutoDestroy::RPC_Destroy(int id) {
  // The call reaches every copy, but only the owner's acts on it.
  if (!PV || !PV->IsMine()) return;
  auto& room = RoomService::Of(world());
  if (NetworkView* view = room.Find(id)) room.Destroy(&view->gameObject());
}

}  // namespace zirh
