// The ally tank: start-up, the physics step (bot orders, canvas, driving, facing, patrol), search
// mode, and its side of the damage and heal pattern.
#include "ai/ally_tank.h"

#include <nlohmann/json.hpp>

#include "combat/health_bar.h"
#include "match/game_manager.h"
#include "platform/net/room_service.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/scene/world.h"
#include "platform/scene/type_builder.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

namespace {
constexpr float kSearchSpotDistance = 50;
constexpr float kGoAheadDistance = 5;  // units ahead of the player
}  // namespace

void AllyTank::Describe(TypeBuilder<AllyTank>& t) {
  t.Field("healthBar", &AllyTank::healthBar)
      .Field("canvas", &AllyTank::canvas)
      .Field("spotCollider", &AllyTank::spotCollider)
      .Field("maxHealth", &AllyTank::maxHealth)
      .Field("isBot", &AllyTank::isBot)
      .Field("spawnPos", &AllyTank::spawnPos)
      .Field("stayTransform", &AllyTank::stayTransform)
      .Field("healthMultiplier", &AllyTank::healthMultiplier)
      .Rpc("RPC_TakeDamage", &AllyTank::RPC_TakeDamage)
      .Rpc("RPC_Heal", &AllyTank::RPC_Heal);
}
ZIRH_REGISTER_COMPONENT(AllyTank, AiTank)

void AllyTank::OnCreate() {
  AiTank::OnCreate();
  // The home and stay points stay where they are while the tank drives.
  if (spawnPos) spawnPos->SetParent(nullptr, true);
  if (stayTransform) stayTransform->SetParent(nullptr, true);
  if (!patrolPoints.empty()) return;
  // A bot: both points start where it was made, and it drives free of whatever made it.
  const Vec3 here = transform().position();
  if (stayTransform) stayTransform->SetPosition(here);
  if (spawnPos) spawnPos->SetPosition(here);
  transform().SetParent(nullptr, true);
  _spotDistance = spotDistance;
}

void AllyTank::OnFirstFrame() {
  gameManager = Ref<GameManager>(GameManager::Instance(world()));
  if (gameManager) newBotCmd = gameManager->botText;
  if (canvas) canvasOffset = canvas->localPosition();
  currentHealth = maxHealth;
  if (patrolTransform) patrolTransform->SetParent(nullptr, true);
  if (healthBar) healthBar->SetMaxHealth(maxHealth);
  currentAmmo = magazineSize;
  headCount_.In(*this, PV.get(), HeadCount::Side::Ally);
  // On every copy: the scan acts only while the copy owns the tank, so a later owner takes over.
  StartSequence(DetectTrigger());
}

GameManager* AllyTank::Manager() { return gameManager ? gameManager.get() : GameManager::Instance(world()); }

void AllyTank::FixedUpdate() {
  if (!IsOwned() || dead_) return;
  if (isBot && !TakeOrders()) return;
  if (canvas) canvas->SetPositionAndRotation(transform().position() + canvasOffset, 0);
  DriveByFlags();
  if (GameObject* target = FirstTarget()) RotateTank(target->transform());
  if (!targets.empty()) return;  // a tank with a target fights and ignores patrol and orders
  if (isBot) CarryOutOrder();
  else Patrol();
}

bool AllyTank::TakeOrders() {
  if (!myPlayer) {
    // As a death every copy sees, so none takes the removal for its owner leaving.
    TakeDamage(currentHealth);
    return false;
  }
  commandChanged = false;
  const std::string& botText = Manager() ? Manager()->botText : newBotCmd;
  if (oldBotText == BotOrders::Search && botText != oldBotText) {
    SetSpotDistance(_spotDistance);
    targets.clear();
  }
  if (botText != oldBotText) {
    if (stayTransform) stayTransform->SetPosition(transform().position());
    commandChanged = true;
    newBotCmd = botText;
    TraceBot("order");
  }
  oldBotText = botText;
  return true;
}

void AllyTank::CarryOutOrder() {
  if (newBotCmd == BotOrders::Follow) {
    if (!myPlayer) return;
    Transform& player = *myPlayer;
    DriveToOrderPoint(player.position(), [&](Vec2 toward) {
      RotateTank(player);
      return Angle(transform().up().xy(), toward) <= patrolFov;
    });
  } else if (newBotCmd == BotOrders::BackToBase) {
    if (!spawnPos) return;
    DriveToOrderPoint(spawnPos->position(), [&](Vec2) {
      RotateTank(*spawnPos);
      return false;
    });
  } else if (newBotCmd == BotOrders::Stay) {
    if (!stayTransform) return;
    DriveToOrderPoint(stayTransform->position(), [&](Vec2) {
      RotateTank(*stayTransform);
      return false;
    });
  } else if (newBotCmd == BotOrders::GoAhead) {
    if (!myPlayer) return;
    const Vec3 ahead = myPlayer->position() + myPlayer->up() * kGoAheadDistance;
    DriveToOrderPoint(ahead, [&](Vec2 toward) {
      RotateTankWithPosition(ahead);
      return Angle(transform().up().xy(), toward) <= patrolFov;
    });
  } else if (newBotCmd == BotOrders::Search) {
    // Stands and lets the scan, now reaching far, find something to fight.
    if (commandChanged) SetSpotDistance(kSearchSpotDistance);
  }
}

// The turning step gets the direction to the point taken before it turns, and says whether the
// bot, facing anew, may drive in this step.
template <class Turn> void AllyTank::DriveToOrderPoint(Vec3 point, Turn turn) {
  if (!isWaiting) {
    if (DistanceTo(point) <= patrolStopDistance) {
      isWaiting = true;  // at once, so pauses never overlap
      StartSequence(StayPatrol());
      TraceBot("arrived");
    } else {
      const Vec2 toward = (point - transform().position()).xy();
      if (Angle(transform().up().xy(), toward) <= patrolFov || turn(toward)) SetDriveVelocity(1);
    }
  }
  if (commandChanged) SetSpotDistance(_spotDistance);
}

// What a player would see his bot do: take an order, reach the point it names.
void AllyTank::TraceBot(std::string_view what) const {
  const Vec3 at = transform().position();
  world().Trace({{"event", "bot"}, {"what", what}, {"order", newBotCmd}, {"position", {at.x, at.y}}});
}

void AllyTank::SetSpotDistance(float distance) {
  spotDistance = distance;
  if (spotCollider) spotCollider->SetRadius(distance);
}

std::string_view AllyTank::ShotTemplate(BulletType kind) const {
  switch (kind) {
    case BulletType::Ally: return Templates::AllyBullet;
    case BulletType::Enemy: return Templates::EnemyBullet;
    case BulletType::Missile: return Templates::AllyRocket;
    default: return {};
  }
}

float AllyTank::ShotDamage(std::string_view shotTemplate) const {
  return shotTemplate == Templates::AllyRocket ? 0 : damage;
}

std::string_view AllyTank::UnitTag() const { return Tags::AllyTank; }

void AllyTank::KilledBy(Transform*) {
  if (isBot) myPlayer = {};
}

void AllyTank::Heal(float heal) {
  if (PV) PV->RPC(&AllyTank::RPC_Heal, RpcTarget::All, heal);
  else RPC_Heal(heal);
}

void AllyTank::RPC_TakeDamage(float _damage) {
  if (ApplyDamage(_damage)) Die();
  else if (currentHealth <= 0) headCount_.Out(*this, PV.get());
}

void AllyTank::OnDestroy() { headCount_.Removed(*this); }

void AllyTank::RPC_Heal(float heal) { ApplyHeal(heal); }

// Whether shot down or left without its player, the tank counts itself out here, once.
void AllyTank::Die() {
  if (dead_ || !IsOwned()) return;
  dead_ = true;
  headCount_.Out(*this, PV.get());
  auto& room = RoomService::Of(world());
  room.Instantiate(std::string(Templates::ExplosionMark), transform().position(), 0);
  room.Destroy(&gameObject());
}

}  // namespace zirh
