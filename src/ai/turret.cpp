// The turrets' start-up, gun turning, decision, and their side of the damage pattern.
#include "ai/turret.h"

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
      .Rpc("RPC_TakeDamage", &Turret::RPC_TakeDamage);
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
  if (IsOwned()) Count(1);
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
  if (GameObject* target = FirstTarget()) RotateTurret(target->transform());
}

void Turret::RotateTurret(Transform& target) {
  if (!turret) return;
  const float factor = rotateSpeed * world().clock().fixedDeltaTime();
  turret->SetRotation(FacingStep(turret->rotation(), transform().position(), target.position(), factor));
}

void Turret::RPC_TakeDamage(float damage) {
  if (ApplyDamage(damage)) Die();
}

void Turret::Die() {
  if (dead_ || !IsOwned()) return;
  dead_ = true;
  Count(-1);
  auto& room = RoomService::Of(world());
  const Vec3 at = transform().position();
  room.Instantiate(std::string(Remains()), at, 0);
  room.Instantiate(std::string(Templates::ExplosionMarkSmall), at, 0);
  room.Destroy(&gameObject());
}

}  // namespace zirh
