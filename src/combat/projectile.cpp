// The shell's data, lifetime, hit and killfeed calls.
#include "combat/projectile.h"

#include "combat/munition_lifetime.h"
#include "combat/shell_hit.h"
#include "match/killfeed.h"
#include "platform/net/room_service.h"
#include "platform/physics/collision_2d.h"
#include "platform/scene/type_builder.h"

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

void Projectile::OnCollisionEnter(const Collision2D& collision) {
  if (resolved_) return;
  resolved_ = true;
  ShellHit resolution;
  resolution.damage = damage;
  resolution.owner = owner.get();
  resolution.ownerTag = ownerTag;
  resolution.view = PV.get();
  resolution.enemyTank = enemyTank;
  resolution.enemyTurret = enemyTurret;
  resolution.allyTank = allyTank;
  resolution.allyTurret = allyTurret;
  resolution.base_ = base_;
  resolution.createKillfeed = [this](const std::string& name1, const std::string& icon, const std::string& name2) {
    CreateKillfeed(name1, icon, name2);
  };
  hit = resolution.Resolve(world(), collision.gameObject());

  RoomService& room = RoomService::Of(world());
  const std::string explosion = hit ? std::string(Templates::ExplosionPrefix) + std::to_string(world().random().Range(1, 4))
                                    : std::string(Templates::ExplosionSmall);
  room.Instantiate(explosion, transform().position(), 0);
  if (PV && PV->IsMine()) room.Destroy(&gameObject());
}

void Projectile::CreateKillfeed(const std::string& name1, const std::string& icon, const std::string& name2) {
  if (PV) PV->RPC("RPC_CreateKillfeed", RpcTarget::All, name1, icon, name2);
}

void Projectile::RPC_CreateKillfeed(std::string name1, std::string icon, std::string name2) {
  Killfeed::Announce(world(), name1, icon, name2);
}

void Projectile::RPC_Destroy(int id) {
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
