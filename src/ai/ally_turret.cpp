// The ally turret's shots, count and remains.
#include "ai/ally_turret.h"

#include "match/game_manager.h"
#include "platform/net/network_view.h"
#include "platform/net/room_service.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/scene/world.h"
#include "platform/scene/type_builder.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

void AllyTurret::Describe(TypeBuilder<AllyTurret>& t) {
  t.Field("canvas", &AllyTurret::canvas)
      .Field("rangeSprite", &AllyTurret::rangeSprite)
      .Field("turretCollider", &AllyTurret::turretCollider)
      .Field("carried", &AllyTurret::carried)
      .Rpc("RPC_SetDown", &AllyTurret::RPC_SetDown);
}
ZIRH_REGISTER_COMPONENT(AllyTurret, Turret)

std::string_view AllyTurret::UnitTag() const { return Tags::AllyTurret; }

// Over the room: set down only on its owner's machine, the other copies stayed a trigger that
// tanks drove through, with the carried range and bar.
void AllyTurret::SetDown() {
  if (PV) PV->RPC(&AllyTurret::RPC_SetDown, RpcTarget::All);
  else RPC_SetDown();
}

void AllyTurret::RPC_SetDown() {
  // Only the machine that carries the turret sets it down.
  if (PV && RoomService::Of(world()).rpcSender() != PV->OwnerActorNumber()) return;
  constexpr float kPlantedRange = 5;
  carried = false;
  if (turretCollider) turretCollider->isTrigger = false;
  range = kPlantedRange;
  if (rangeTrigger) rangeTrigger->SetRadius(kPlantedRange);
  if (rangeSprite) rangeSprite->SetLocalScale({2 * kPlantedRange, 2 * kPlantedRange, 1});
  if (canvas) {
    canvas->SetLocalScale({0.01f, 0.01f, 1});
    canvas->SetPositionAndRotation(transform().position() + Vec3{0, 0.5f, 0}, 0);
  }
}

// Carried, the bar would turn with the tank and lie across it or over its bars: on every copy it
// rides upright under the tank, which the turret stands on, until the turret is set down.
void AllyTurret::LateUpdate() {
  if (carried && canvas) canvas->SetPositionAndRotation(transform().position() + Vec3{0, -0.9f, 0}, 0);
}

std::string_view AllyTurret::ShotTemplate(BulletType kind) const {
  switch (kind) {
    case BulletType::Ally: return Templates::AllyBullet;
    case BulletType::Missile: return Templates::AllyRocket;
    default: return {};
  }
}

std::string_view AllyTurret::Remains() const { return isBossTurret ? Templates::TurretHull2 : Templates::TurretBarricade; }

}  // namespace zirh
