// The player's tank and what it touches: drop crates and their timed weapons, bushes, mines and
// health pick-ups, and the removal of what it took through the machine allowed to remove it.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "ai/ally_turret.h"
#include "ai/land.h"
#include "combat/health_bar.h"
#include "match/game_manager.h"
#include "match/killfeed.h"
#include "platform/input/input.h"
#include "platform/net/room_service.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/collision_2d.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/widgets/slider.h"
#include "player/drop_controller.h"
#include "player/gamepad.h"
#include "player/player_controller.h"
#include "ui/sound_manager.h"

namespace zirh {

namespace {
// The seconds a drop lasts, by its kind's fixed place in the tank's list of drop times.
float DropTime(const std::vector<float>& dropTimes, std::string_view kind) {
  const int i = DropKinds::TimeIndex(kind);
  if (i >= 0 && static_cast<size_t>(i) < dropTimes.size()) return dropTimes[static_cast<size_t>(i)];
  return i >= 0 ? DropKinds::DefaultTimes[static_cast<size_t>(i)] : 0;
}

bool IsPickUp(const GameObject& o) { return o.tag == Tags::Drop || o.tag == Tags::Health || o.tag == Tags::EnemyMine; }
}  // namespace

bool PlayerController::PicksUp() const { return PV && PV->IsMine() && !isDrop; }

void PlayerController::OnCollisionEnter(const Collision2D& collision) {
  GameObject& other = collision.gameObject();
  if (other.tag != Tags::Drop || !PicksUp() || isDropVehicle) return;
  if (currentTank == Tank::Enemy || currentTank == Tank::Boss) return;
  if (isUsingMissiles || isUsingPenetrator || isUsingAutoTurret) return;  // one drop at a time
  PickUpDrop(other);
}

void PlayerController::PickUpDrop(GameObject& crate) {
  if (dropCount <= 0 || drops.empty() || !Take(crate)) return;
  if (soundManager) soundManager->Play(std::string(Sounds::PowerUp));
  const int k = world().random().Range(0, std::min(dropCount, static_cast<int>(drops.size())));
  randomDrop = drops[static_cast<size_t>(k)];
  auto& room = RoomService::Of(world());
  world().Trace({{"event", "drop"}, {"kind", randomDrop}, {"seconds", DropTime(dropTimes, randomDrop)}});
  // The text goes over the tank that took the crate, clear of its nametag and bars.
  if (randomDrop == DropKinds::Missile) {
    StartSequence(TempMissiles());
    dropText_ = Ref<GameObject>(room.Instantiate(std::string(Templates::DropTextMissile), DropTextPlace(), 0));
  } else if (randomDrop == DropKinds::Penetrator) {
    StartSequence(TempPenetrators());
    dropText_ = Ref<GameObject>(room.Instantiate(std::string(Templates::DropTextPenetrator), DropTextPlace(), 0));
  } else {
    StartVehicleOrTurret(randomDrop);
  }
}

Sequence PlayerController::TempMissiles() {
  isUsingMissiles = true;
  co_await Wait(DropTime(dropTimes, DropKinds::Missile));
  isUsingMissiles = false;
  EndDrop();
}

Sequence PlayerController::TempPenetrators() {
  isUsingPenetrator = true;
  co_await Wait(DropTime(dropTimes, DropKinds::Penetrator));
  isUsingPenetrator = false;
  EndDrop();
}

void PlayerController::EndDrop() {
  randomDrop.clear();
  if (soundManager) soundManager->Play(std::string(Sounds::Field));
  world().Trace({{"event", "drop end"}});
}

void PlayerController::RequestDropEnd() {
  const bool asked = (gamepad && gamepad->isStopDrop) || world().Service<Input>().GetKeyDown("X");
  if (!asked || (gameManager && gameManager->chatOpen)) return;
  if (!CanEndDropEarly()) return;
  if (randomDrop != DropKinds::AutoTurret) {
    // The drop's own sequence still runs out later and ends it once more.
    isUsingMissiles = isUsingPenetrator = false;
    EndDrop();
  } else {
    SetTurretDown();
    EndDrop();
  }
}

bool PlayerController::CanEndDropEarly() const {
  if (randomDrop == DropKinds::Missile || randomDrop == DropKinds::Penetrator) return isUsingMissiles || isUsingPenetrator;
  return randomDrop == DropKinds::AutoTurret && isUsingAutoTurret;
}

void PlayerController::OnTriggerEnter(Collider2D& other) {
  GameObject& o = other.gameObject();
  if (!PicksUp()) return;
  if (o.tag == Tags::Bush) {
    if (auto* sprite = o.GetComponentInChildren<SpriteRenderer>()) sprite->color.a = 200.0f / 255.0f;
    canOffset = false;
  } else if (o.tag == Tags::EnemyMine && gameObject().tag == Tags::Player) {
    if (Take(o)) MineDamage();
  }
}

void PlayerController::OnTriggerStay(Collider2D& other) {
  GameObject& o = other.gameObject();
  if (!PicksUp()) return;
  const bool player = gameObject().tag == Tags::Player;
  if (o.tag == Tags::Health && player && maxHealth > currentHealth) {
    // Healed once: the pick-up is gone for this tank from here on, whenever its removal lands.
    if (!Take(o)) return;
    if (soundManager) soundManager->Play(std::string(Sounds::Pickup));
    Heal(FV::healAmount);
  } else if (o.tag == Tags::Bush) {
    HideInBush(o);
  } else if (o.tag == Tags::RepairLand && player && maxHealth > currentHealth) {
    RepairOn();
  }
}

void PlayerController::RepairOn() {
  Land* land = gameManager ? gameManager->repairLand.get() : nullptr;
  if (!land || land->effectCount <= 0) return;
  // Both of the tank's colliders touch the land: it repairs once a step all the same.
  const double now = world().clock().time();
  if (now == repairedAt_) return;
  repairedAt_ = now;
  // The land heals at healthMultiplier a second and spends its counter at the same rate.
  const float amount = world().clock().deltaTime() * healthMultiplier;
  Heal(amount);
  land->DecreaseCount(amount);
}

void PlayerController::HideInBush(GameObject& bush) {
  const Vec3 a = transform().position(), b = bush.transform().position();
  const float d = Distance(Vec2{a.x, a.y}, Vec2{b.x, b.y});
  if (d < 0.5f && canOffset) {
    PV->RPC(&PlayerController::RPC_Offset, RpcTarget::All, std::string(BushStates::InBush));
    inBush = true;
    canOffset = false;
  } else if (d >= 0.5f && !canOffset) {
    PV->RPC(&PlayerController::RPC_Offset, RpcTarget::All, std::string(BushStates::LeftBush));
    inBush = false;
    canOffset = true;
  }
}

void PlayerController::OnTriggerExit(Collider2D& other) {
  GameObject& o = other.gameObject();
  if (o.tag != Tags::Bush || !PicksUp()) return;
  if (auto* sprite = o.GetComponentInChildren<SpriteRenderer>()) sprite->color = Color{1, 1, 1, 1};
}

bool PlayerController::Take(GameObject& pickup) {
  std::erase_if(taken_, [](const Ref<GameObject>& r) { return !r; });
  if (std::any_of(taken_.begin(), taken_.end(), [&](const Ref<GameObject>& r) { return r.get() == &pickup; }))
    return false;
  taken_.emplace_back(&pickup);
  if (auto* view = pickup.GetComponent<NetworkView>())
    PV->RPC(&PlayerController::RPC_Destroy, RpcTarget::All, view->ViewID());
  else
    world().log().Error("pick-up '{}' has no NetworkView: it cannot be removed on every machine", pickup.name);
  return true;
}

void PlayerController::MineDamage() {
  RoomService::Of(world()).Instantiate(std::string(Templates::ExplosionPrefix) + "1", transform().position(), 0);
  if (currentHealth - mineDamage <= 0) {
    if (PV && PV->IsMine() && playerCamera) {
      killer = Ref<Transform>(&transform());
      KilledBy(&transform());
      world().Destroy(&playerCamera->gameObject(), 10);
    }
    CreateKillfeed(std::string(UnitNames::EnemyTank), std::string(Icons::Mine), PVName);
  }
  TakeDamage(mineDamage);
}

void PlayerController::RPC_Destroy(int id) {
  auto& room = RoomService::Of(world());
  NetworkView* view = room.Find(id);
  if (!view) return;  // already removed
  // Any member can send this: only pick-ups may be removed on request, and only the machine that
  // owns one (or the room host, for the map's) may remove it.
  if (!IsPickUp(view->gameObject())) {
    world().log().Warning("RPC_Destroy: view {} ('{}') is no pick-up; the request is ignored", id,
                          view->gameObject().name);
    return;
  }
  if (view->IsMine() || room.IsMasterClient()) room.Destroy(&view->gameObject());
}

void PlayerController::RPC_Offset(std::string var) {
  const bool in = var == BushStates::InBush;
  if (!in && var != BushStates::LeftBush) return;
  canvasOffset = in ? Vec3{} : canvasOffset_;
  if (headlightParent) headlightParent->SetActive(!in);
}

void PlayerController::CreateKillfeed(const std::string& name1, const std::string& icon, const std::string& name2) {
  if (PV) PV->RPC(&PlayerController::RPC_CreateKillfeed, RpcTarget::All, name1, icon, name2);
}

void PlayerController::RPC_CreateKillfeed(std::string name1, std::string icon, std::string name2) {
  Killfeed::Announce(world(), name1, icon, name2);
}

}  // namespace zirh

namespace zirh {

void PlayerController::StartVehicleOrTurret(const std::string& kind) {
  auto& room = RoomService::Of(world());
  if (kind == DropKinds::AutoTurret) {
    GameObject* turret = room.Instantiate(std::string(Templates::AutoTurret), transform().position(), 0);
    drop = Ref<GameObject>(turret);
    StartSequence(StopTurretDrop(Ref<GameObject>(turret)));
    return;
  }
  const bool ship = kind == DropKinds::SpaceShip;
  // The spawn data names the rider, so that every copy of the vehicle finds the tank it stands for.
  GameObject* vehicle = room.Instantiate(std::string(ship ? Templates::SpaceShip : Templates::WarPlane),
                                         transform().position(), 0, Values{ToValue(PV ? PV->viewId : 0)});
  drop = Ref<GameObject>(vehicle);
  if (!vehicle) {
    randomDrop.clear();
    return;
  }
  isDrop = true;
  if (auto* controller = vehicle->GetComponent<DropController>()) {
    if (controller->healthBar) controller->healthBar->SetMaxHealth(DropTime(dropTimes, kind));
    if (PV && controller->PV) controller->PV->RPC(&DropController::RPC_ChangeNametag, RpcTarget::All, PVName);
  }
  if (playerCamera) playerCamera->gameObject().SetActive(false);
  StartSequence(StopDrop(Ref<GameObject>(vehicle), kind));
}

Sequence PlayerController::StopDrop(Ref<GameObject> vehicle, std::string kind) {
  if (gamepad) gamepad->Reset();
  x = y = 0;
  if (rb) {
    rb->SetAngularVelocity(0);
    rb->SetVelocity({0, 0});
  }
  co_await Wait(DropTime(dropTimes, kind));
  if (reloadBar && currentAmmo == magazineSize) reloadBar->SetValue(reloadBar->maxValue);
  auto& room = RoomService::Of(world());
  if (vehicle) {
    if (auto* controller = vehicle->GetComponent<DropController>(); controller && controller->playerCameraTransform)
      room.Destroy(&controller->playerCameraTransform->gameObject());
    room.Destroy(vehicle.get());
  }
  isDrop = false;
  if (playerCamera) playerCamera->gameObject().SetActive(true);
  EndDrop();
}

void PlayerController::ForceStopDrop() {
  // A carried turret goes down with its tank, out of the ally count on every machine.
  if (AllyTurret* turret = drop ? drop->GetComponent<AllyTurret>() : nullptr) turret->TakeDamage(turret->currentHealth);
  else if (drop) RoomService::Of(world()).Destroy(drop.get());
  isDrop = false;
  if (playerCamera) playerCamera->gameObject().SetActive(true);
  EndDrop();
}

Sequence PlayerController::StopTurretDrop(Ref<GameObject> /*turret: the one carried, drop*/) {
  isUsingAutoTurret = true;
  // On "BaseDefense" the turret stays with the tank until the player sets it down.
  if (world().activeSceneName() == Scenes::BaseDefense) co_return;
  co_await Wait(DropTime(dropTimes, DropKinds::AutoTurret));
  SetTurretDown();
  randomDrop.clear();
}

void PlayerController::FollowCarriedTurret() {
  if (!isUsingAutoTurret || !drop || randomDrop != DropKinds::AutoTurret) return;
  // The turret keeps its own bar upright under the tank (AllyTurret), on every copy.
  drop->transform().SetPositionAndRotation(transform().position(), transform().rotation());
}

void PlayerController::SetTurretDown() {
  isUsingAutoTurret = false;
  if (drop)
    if (auto* turret = drop->GetComponent<AllyTurret>()) turret->SetDown();
  world().Trace({{"event", "turret set down"}});
}

}  // namespace zirh
