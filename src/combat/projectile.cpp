// The shell's data, lifetime and killfeed calls.
#include "combat/projectile.h"

#include "combat/munition_lifetime.h"
#include "match/killfeed.h"
#include "platform/net/room_service.h"

namespace zirh {

void Projectile::Describe(TypeBuilder<Projectile>& t) {
  t.Field("lifeTime", &Projectile::lifeTime)
      .Field("damage", &Projectile::damage)
      .Field("ownerTag", &Projectile::ownerTag)
      .Rpc("RPC_CreateKillfeed", &Projectile::RPC_CreateKillfeed)
      .Rpc("RPC_Destroy", &Projectile::RPC_Destroy);
}
ZIRH_REGISTER_COMPONENT(Projectile, Component)

void Bullet::Describe(TypeBuilder<Bullet>&) {}
ZIRH_REGISTER_COMPONENT(Bullet, Projectile)

void Projectile::OnCreate() { PV = Ref<NetworkView>(GetComponent<NetworkView>()); }

void Projectile::OnFirstFrame() { StartSequence(LateDestroy(lifeTime)); }

Sequence Projectile::LateDestroy(float time) { return RemoveOwnedAfter(this, time); }

void Projectile::CreateKillfeed(const std::string& name1, const std::string& icon, const std::string& name2) {
  if (PV) PV->RPC("RPC_CreateKillfeed", RpcTarget::All, name1, icon, name2);
}

void Projectile::RPC_CreateKillfeed(std::string name1, std::string icon, std::string name2) {
  Killfeed::Announce(world(), name1, icon, name2);
}

void Projectile::RPC_Destroy(int id) {
  auto& room = RoomService::Of(world());
  if (NetworkView* view = room.Find(id)) room.Destroy(&view->gameObject());
}

}  // namespace zirh
