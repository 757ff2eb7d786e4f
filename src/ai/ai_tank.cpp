// The tank decision, facing and patrol of the AI tanks.
#include "ai/ai_tank.h"

#include "platform/physics/rigidbody_2d.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

// Steers a tank toward a target or along its patrol points. Decide runs within the AiUnit scan and
// sets the movement flags or fires; DriveByFlags turns those flags into velocity, so the last
// decision holds between scans. Patrol and StayPatrol share isWaiting, which marks a pause.
void AiTank::Describe(TypeBuilder<AiTank>& t) {
  t.Field("moveSpeed", &AiTank::moveSpeed)
      .Field("damage", &AiTank::damage)
      .Field("fallBackDistance", &AiTank::fallBackDistance)
      .Field("spotDistance", &AiTank::spotDistance)
      .Field("patrolTransform", &AiTank::patrolTransform)
      .Field("patrolPoints", &AiTank::patrolPoints)
      .Field("waitTime", &AiTank::waitTime)
      .Field("waitSpread", &AiTank::waitSpread)
      .Field("patrolFov", &AiTank::patrolFov)
      .Field("patrolStopDistance", &AiTank::patrolStopDistance);
}
ZIRH_REGISTER_COMPONENT(AiTank, AiUnit)

void AiTank::OnCreate() {
  AiUnit::OnCreate();
  rb = Ref<Rigidbody2D>(GetComponent<Rigidbody2D>());
}

void AiTank::Decide(GameObject& target) {
  const Vec3 here = transform().position();
  const Vec3 there = target.transform().position();
  turnOnly = Angle(transform().up().xy(), (there - here).xy()) > fov;
  const float d = Distance(here.xy(), there.xy());
  // With the defaults, range 5 and fallBackDistance 2.5, a target at 6 is approached, one at 2 is
  // backed away from, and one at 4 is shot at.
  if (d > range) {
    isFallBack = false;
    isAttack = true;
  } else if (d < fallBackDistance) {
    isAttack = false;
    isFallBack = true;
  } else if (d < range) {
    isFallBack = false;
    isAttack = false;
    // Ammo needs no test here: ReloadChecks, earlier in the same scan, has set isReloading if the
    // magazine was empty.
    if (!turnOnly && !isReloading && world().clock().time() >= fireRate_) Volley(target);
  }
  // Exactly at range: the flags stay as they were and nothing is fired.
}

void AiTank::RotateTank(Transform& target) { RotateTankWithPosition(target.position()); }

void AiTank::RotateTankWithPosition(Vec3 target) {
  const float factor = rotateSpeed * world().clock().deltaTime();
  // The factor is a share of the angle left: rotateSpeed 2.5 over a 0.02 s step gives 0.05, so 90
  // degrees off turns by 4.5.
  transform().SetRotation(FacingStep(transform().rotation(), transform().position(), target, factor));
}

Sequence AiTank::StayPatrol() {
  isWaiting = true;
  // With the defaults, a pause lasts from 5.5 to 6.5 seconds.
  co_await Wait(world().random().Range(waitTime - waitSpread, waitTime + waitSpread));
  isWaiting = false;
}

void AiTank::DriveByFlags() {
  if (turnOnly) return;
  if (isFallBack) SetDriveVelocity(-1);
  else if (isAttack) SetDriveVelocity(1);
}

void AiTank::Patrol() {
  const int count = static_cast<int>(patrolPoints.size());
  // Drawn every step of a pause: the last draw is the next point, perhaps the one the tank is at.
  if (isWaiting) i = world().random().Range(0, count);
  // An empty patrol list also ends here, since no i is below a count of 0.
  if (isWaiting || i < 0 || i >= count || !patrolPoints[i]) return;
  const Vec3 point = patrolPoints[i]->position();
  if (DistanceTo(point) <= patrolStopDistance) {
    isWaiting = true;  // at once, so pauses never overlap
    StartSequence(StayPatrol());
    return;
  }
  TurnOrDrive(point);
}

void AiTank::TurnOrDrive(Vec3 point) {
  const Vec2 toward = (point - transform().position()).xy();
  if (Angle(transform().up().xy(), toward) > patrolFov) RotateTankWithPosition(point);
  else SetDriveVelocity(1);
}

void AiTank::SetDriveVelocity(float direction) {
  if (!rb) return;
  const Vec2 up = transform().up().xy();
  // For example, moveSpeed 100 with a 0.02 s physics step drives at 2 units per second.
  rb->SetVelocity(up * (direction * moveSpeed * world().clock().fixedDeltaTime()));
}

float AiTank::DistanceTo(Vec3 point) const { return Distance(transform().position().xy(), point.xy()); }

}  // namespace zirh
