// The enemy tank: start-up, the physics step (canvas, driving, facing, patrol and attacker route),
// bush messages, mines, summons, track marks, and its side of the damage pattern.
#include "ai/enemy_tank.h"

#include <algorithm>

#include "combat/health_bar.h"
#include "match/game_manager.h"
#include "platform/net/room_service.h"
#include "platform/physics/collider_2d.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void EnemyTank::Describe(TypeBuilder<EnemyTank>& t) {
  t.Field("healthBar", &EnemyTank::healthBar)
      .Field("headlightParent", &EnemyTank::headlightParent)
      .Field("canvas", &EnemyTank::canvas)
      .Field("maxHealth", &EnemyTank::maxHealth)
      .Field("placeMineTime", &EnemyTank::placeMineTime)
      .Field("placeMineSpread", &EnemyTank::placeMineSpread)
      .Field("canPlaceMine", &EnemyTank::canPlaceMine)
      .Field("trackDelay", &EnemyTank::trackDelay)
      .Field("trackDistance", &EnemyTank::trackDistance)
      .Field("isAttacker", &EnemyTank::isAttacker)
      .Field("isAttackerLoop", &EnemyTank::isAttackerLoop)
      .Field("targetPoints", &EnemyTank::targetPoints)
      .Field("bossHealth", &EnemyTank::bossHealth)
      .Field("summonDelay", &EnemyTank::summonDelay)
      .Field("canSummon", &EnemyTank::canSummon)
      .Field("spawnPoints", &EnemyTank::spawnPoints)
      .Rpc("RPC_TakeDamage", &EnemyTank::RPC_TakeDamage)
      .Rpc("RPC_Offset", &EnemyTank::RPC_Offset);
}
ZIRH_REGISTER_COMPONENT(EnemyTank, AiTank)

void EnemyTank::OnFirstFrame() {
  if (bossHealth != 0) maxHealth = bossHealth;
  if (canvas) canvasOffset = canvasOffset_ = canvas->localPosition();
  currentHealth = maxHealth;
  // The points stay where the map put them while the tank drives among them.
  if (patrolTransform) patrolTransform->SetParent(nullptr, true);
  if (healthBar) healthBar->SetMaxHealth(maxHealth);
  currentAmmo = magazineSize;
  headCount_.In(*this, PV.get(), HeadCount::Side::Enemy);
  if (IsOwned() && canPlaceMine) StartSequence(PlaceMine());
  // On every copy, each acting only while its copy owns the tank: a copy that becomes the owner
  // (the room host left) scans, fires, lays tracks and summons from then on.
  StartSequence(DetectTrigger());
  oldTrackPos = transform().position();
  StartSequence(Repeat());
  if (canSummon) {
    if (summonDelay > 0) StartSequence(SpawnEnemy());
    else world().log().Warning("{}: summonDelay {} is not positive, so the tank summons nothing; give it the seconds between summons",
                               gameObject().name, summonDelay);
  }
  gameManager = Ref<GameManager>(GameManager::Instance(world()));
}

// The canvas is placed in the late pass on every copy, after this step's move: placing it here
// too, before the physics step moves the tank, would only be undone by the late placement.
void EnemyTank::FixedUpdate() {
  if (!IsOwned()) return;
  DriveByFlags();
  if (GameObject* target = FirstTarget()) RotateTank(target->transform());
  if (!targets.empty()) return;
  if (isAttacker) FollowRoute();
  else Patrol();
}

// Every copy, after the frame's moves (the owner's physics or the room's synchronisation): the
// bar stays upright above the tank whatever its heading.
void EnemyTank::LateUpdate() { FollowWithCanvas(); }

void EnemyTank::FollowWithCanvas() {
  Transform* bar = canvas.get();
  if (!bar) return;
  // Every change takes a new, larger stamp from the world's one count, so an unchanged larger
  // version of the two means neither has changed since.
  if (placed_.canvas == bar && placed_.version == std::max(transform().version(), bar->version()) &&
      placed_.offset == canvasOffset)
    return;
  bar->SetPositionAndRotation(transform().position() + canvasOffset, 0);
  placed_ = {bar, std::max(transform().version(), bar->version()), canvasOffset};
}

void EnemyTank::FollowRoute() {
  const int count = static_cast<int>(targetPoints.size());
  if (point >= count || isWaiting) return;  // a finished route: the tank stands
  if (!targetPoints[point]) return;
  const Vec3 at = targetPoints[point]->position();
  if (DistanceTo(at) <= patrolStopDistance) {
    ++point;
    if (isAttackerLoop && point >= count) point = 0;
    return;
  }
  TurnOrDrive(at);
}

bool EnemyTank::ScansCollider(const Collider2D& collider) const { return collider.gameObject().CompareTag(Tags::Bush); }

void EnemyTank::ScanCollider(Collider2D& collider) {
  GameObject& bush = collider.gameObject();
  if (!bush.CompareTag(Tags::Bush) || !PV) return;
  // Every bush in sight sends its message each scan; the last one of the scan decides.
  const bool inside = DistanceTo(bush.transform().position()) < 0.5f;
  PV->RPC(&EnemyTank::RPC_Offset, RpcTarget::All, std::string(inside ? BushStates::InBush : BushStates::LeftBush));
}

Sequence EnemyTank::PlaceMine() {
  co_await Wait(placeMineTime + world().random().Range(-placeMineSpread, placeMineSpread));
  RoomService::Of(world()).Instantiate(std::string(Templates::Mine), transform().position(), 0);
}

Sequence EnemyTank::SpawnEnemy() {
  for (;;) {
    co_await Wait(summonDelay);
    // The owner alone summons, so a room of several players gets one tank per interval.
    if (!IsOwned()) continue;
    const int count = static_cast<int>(spawnPoints.size());
    if (count == 0) continue;
    const Ref<Transform>& at = spawnPoints[world().random().Range(0, count)];
    if (!at) continue;
    GameObject* summoned = RoomService::Of(world()).Instantiate(std::string(Templates::SummonedEnemy), at->position(), 0);
    if (!summoned) continue;
    if (auto* tank = summoned->GetComponent<EnemyTank>()) tank->defaultBullet = BulletType::Boss;
  }
}

Sequence EnemyTank::Repeat() {
  for (;;) {
    const float r = world().random().Range(-0.5f, 0.5f);
    const Vec3 here = transform().position();
    if (IsOwned() && Distance(here, oldTrackPos) >= trackDistance)
      RoomService::Of(world()).Instantiate(std::string(Templates::LargeTracks), here, transform().rotation());
    oldTrackPos = here;
    co_await Wait(trackDelay + r * trackDelay);
  }
}

std::string_view EnemyTank::ShotTemplate(BulletType kind) const {
  switch (kind) {
    case BulletType::Enemy: return Templates::EnemyBullet;
    case BulletType::Boss: return Templates::EnemyBossBullet;
    default: return {};
  }
}

std::string_view EnemyTank::UnitTag() const { return Tags::EnemyTank; }

void EnemyTank::RPC_TakeDamage(float _damage) {
  if (!ApplyDamage(_damage)) {
    if (currentHealth <= 0) headCount_.Out(*this, PV.get());
    return;
  }
  headCount_.Out(*this, PV.get());
  Die();
}

void EnemyTank::OnDestroy() { headCount_.Removed(*this); }

void EnemyTank::Die() {
  auto& room = RoomService::Of(world());
  const Vec3 at = transform().position();
  room.Instantiate(std::string(Templates::ExplosionMark), at, 0);
  room.Instantiate(std::string(Templates::Health), at, 0);
  room.Destroy(&gameObject());
}

void EnemyTank::RPC_Offset(std::string var) {
  if (var == BushStates::InBush) {
    canvasOffset = Vec3{};
    if (headlightParent) headlightParent->SetActive(false);
  } else if (var == BushStates::LeftBush) {
    canvasOffset = canvasOffset_;
    if (headlightParent) headlightParent->SetActive(true);
  }
}

}  // namespace zirh
