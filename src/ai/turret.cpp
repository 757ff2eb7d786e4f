// The turrets' start-up, gun turning, decision, and their side of the damage pattern.
#include "ai/turret.h"

#include <algorithm>
#include <cmath>

#include "combat/health_bar.h"
#include "platform/net/room_service.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/scene/world.h"
#include "vocabulary/combat_vocabulary.h"
#include "platform/scene/type_builder.h"

namespace zirh {

namespace {
constexpr float kBossTurretHealth = 10;  // exactly this health makes a boss turret
}  // namespace

void Turret::Describe(TypeBuilder<Turret>& t) {
  t.Field("rangeTrigger", &Turret::rangeTrigger)
      .Field("healthBar", &Turret::healthBar)
      .Field("turret", &Turret::turret)
      .Field("bulletDamage", &Turret::bulletDamage)
      .Field("maxHealth", &Turret::maxHealth)
      .Rpc("RPC_TakeDamage", &Turret::RPC_TakeDamage)
      .Rpc("RPC_RotateTurret", &Turret::RPC_RotateTurret);
}
ZIRH_REGISTER_COMPONENT(Turret, AiUnit)

Turret::Turret() : DamageableUnit(2) {
  rotateSpeed = 2;
  fireRate = 2;
}

void Turret::OnFirstFrame() {
  currentHealth = maxHealth;
  if (rangeTrigger) rangeTrigger->SetRadius(range);
  if (healthBar) healthBar->SetMaxHealth(maxHealth);
  currentAmmo = magazineSize;
  isBossTurret = maxHealth == kBossTurretHealth;
  if (turret) gunSent_ = gunGoal_ = turret->rotation();
  if (auto side = CountedAs()) headCount_.In(*this, PV.get(), *side);
  // On every copy: the scan acts only while the copy owns the turret, so a later owner takes over.
  StartSequence(DetectTrigger());
}

void Turret::AfterFirstPass() {
  if (rangeTrigger) rangeTrigger->SetEnabled(FirstTarget() != nullptr);
}

void Turret::Decide(GameObject& target) {
  if (world().clock().time() < fireRate_ || isReloading || !turret) return;
  const Vec2 toward = (target.transform().position() - transform().position()).xy();
  if (Angle(turret->up().xy(), toward) <= fov) Volley(target);
}

float Turret::ShotDamage(std::string_view shotTemplate) const {
  return shotTemplate == Templates::AllyRocket ? 0 : bulletDamage;
}

// Called once per physics step for each collider inside the range trigger, so several at once
// turn the gun faster.
void Turret::OnTriggerStay(Collider2D&) {
  if (!IsOwned()) return;
  stayed_ = true;
  if (GameObject* target = FirstTarget()) RotateTurret(target->transform());
}

// Another machine's tank is a kinematic copy here, which a static turret's range trigger never
// meets: a first target within range turns the gun all the same, once a step.
void Turret::FixedUpdate() {
  const bool stayed = stayed_;
  stayed_ = false;
  if (!IsOwned() || stayed) return;
  GameObject* target = FirstTarget();
  if (!target) return;
  const float d = Distance(target->transform().position().xy(), transform().position().xy());
  if (d <= range) RotateTurret(target->transform());
}

void Turret::RotateTurret(Transform& target) {
  if (!turret) return;
  const float factor = rotateSpeed * world().clock().fixedDeltaTime();
  turret->SetRotation(FacingStep(turret->rotation(), transform().position(), target.position(), factor));
}

void Turret::Update() {
  if (!turret) return;
  if (IsOwned()) SendGunRotation();
  else FollowGunRotation();
}

void Turret::SendGunRotation() {
  constexpr double kInterval = 0.1;  // seconds between updates at most
  constexpr float kTurned = 1;       // degrees the gun must have turned since the last one
  const double now = world().clock().time();
  const float rotation = turret->rotation();
  if (now - gunSentAt_ < kInterval || std::abs(std::remainder(rotation - gunSent_, 360.0f)) < kTurned) return;
  gunSent_ = rotation;
  gunSentAt_ = now;
  if (PV) PV->RPC(&Turret::RPC_RotateTurret, RpcTarget::Others, rotation);
}

void Turret::RPC_RotateTurret(float rotation) {
  gunGoal_ = rotation;
  gunGoalKnown_ = true;
}

void Turret::FollowGunRotation() {
  if (!gunGoalKnown_) return;
  const float k = std::clamp(world().clock().deltaTime() * 10.0f, 0.0f, 1.0f);
  const float r = turret->rotation();
  turret->SetRotation(r + std::remainder(gunGoal_ - r, 360.0f) * k);
}

void Turret::RPC_TakeDamage(float damage) {
  if (ApplyDamage(damage)) Die();
  else if (currentHealth <= 0) headCount_.Out(*this, PV.get());
}

void Turret::OnDestroy() { headCount_.Removed(*this); }

void Turret::Die() {
  if (dead_ || !IsOwned()) return;
  dead_ = true;
  headCount_.Out(*this, PV.get());
  auto& room = RoomService::Of(world());
  const Vec3 at = transform().position();
  room.Instantiate(std::string(Remains()), at, 0);
  room.Instantiate(std::string(Templates::ExplosionMarkSmall), at, 0);
  room.Destroy(&gameObject());
}

}  // namespace zirh
