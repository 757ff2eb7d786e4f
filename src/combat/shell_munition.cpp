// The shells' hits judged on the victim's machine, and their removal of destructible scenery on
// the room host.
#include "combat/shell_munition.h"

#include <algorithm>

#include "platform/net/room_service.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

void ShellMunition::Describe(TypeBuilder<ShellMunition>& t) {
  t.Rpc("RPC_Destroy", &ShellMunition::RPC_Destroy)
      .Rpc("RPC_Hit", &ShellMunition::RPC_Hit)
      .Rpc("RPC_Judged", &ShellMunition::RPC_Judged);
}
ZIRH_REGISTER_COMPONENT(ShellMunition, Munition)

void ShellMunition::AskOwnerToJudge(int victimView) {
  awaiting_.push_back(victimView);
  PV->RPC(&ShellMunition::RPC_Hit, RpcTarget::All, victimView, damage);
}

void ShellMunition::RPC_Hit(int victimView, float hitDamage) {
  RoomService& room = RoomService::Of(world());
  // Only the machine that fired the munition asks for its hits.
  if (!PV || room.rpcSender() != PV->OwnerActorNumber()) return;
  NetworkView* view = room.Find(victimView);
  // Only the victim's owner judges; a victim already gone there was killed by an earlier hit.
  if (!view || !view->IsMine()) {
    if (!view && room.IsMasterClient())
      PV->RPC(&ShellMunition::RPC_Judged, RpcTarget::All, victimView, std::string(), false);
    return;
  }
  const bool killed = ShellHit(*this, HitRules()).Judge(view->gameObject(), hitDamage);
  PV->RPC(&ShellMunition::RPC_Judged, RpcTarget::All, victimView, view->gameObject().tag, killed);
}

void ShellMunition::RPC_Judged(int victimView, std::string victimTag, bool killed) {
  if (!FiredHere()) return;
  auto it = std::find(awaiting_.begin(), awaiting_.end(), victimView);
  if (it == awaiting_.end()) return;  // one answer per hit asked for
  awaiting_.erase(it);
  if (killed) SettleKill(victimTag);
}

void ShellMunition::RemoveAfterHit() {
  Vanish();
  StartSequence(LateDestroy(0));
}

void ShellMunition::RPC_Destroy(int id) {
  auto& room = RoomService::Of(world());
  NetworkView* view = room.Find(id);
  if (!view) return;  // already gone, for example hit by two shells at once
  // Any member can send this: only destructible scenery may be removed on request.
  if (view->gameObject().tag != Tags::Destructible) {
    world().log().Warning("RPC_Destroy: view {} ('{}') is not destructible; the request is ignored", id,
                          view->gameObject().name);
    return;
  }
  room.Destroy(&view->gameObject());
}

}  // namespace zirh
