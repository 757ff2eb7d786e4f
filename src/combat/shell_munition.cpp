// The shells' removal of destructible scenery on the room host.
#include "combat/shell_munition.h"

#include "platform/net/room_service.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void ShellMunition::Describe(TypeBuilder<ShellMunition>& t) { t.Rpc("RPC_Destroy", &ShellMunition::RPC_Destroy); }
ZIRH_REGISTER_COMPONENT(ShellMunition, Munition)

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
