// AiTank: what the enemy and ally tanks share on top of the AI scheme: the tank decision (advance,
// back off or stand and fire), turning the whole body toward a target, and patrolling.
#pragma once

#include <vector>

#include "ai/ai_unit.h"

namespace zirh {

class Rigidbody2D;

class AiTank : public AiUnit {
  ZIRH_COMPONENT(AiTank)
 public:
  float moveSpeed = 100;  // the tank drives at moveSpeed × the physics step, in units per second
  float damage = 1;
  float fallBackDistance = 2.5f;
  float spotDistance = 7.5f;
  Ref<Transform> patrolTransform;
  std::vector<Ref<Transform>> patrolPoints;
  float waitTime = 6;
  float waitSpread = 0.5f;
  float patrolFov = 10;
  float patrolStopDistance = 1;
  bool isWaiting = false;
  bool isFallBack = false;
  bool turnOnly = false;
  bool isAttack = false;
  int i = 0;  // the patrol point the tank heads for
  Ref<Rigidbody2D> rb;

  // One facing step toward the target, over the length of the current step.
  void RotateTank(Transform& target);
  void RotateTankWithPosition(Vec3 target);
  // A pause at a patrol point.
  Sequence StayPatrol();

 protected:
  void OnCreate() override;

  float ScanRadius() const override { return spotDistance; }
  float ShotDamage(std::string_view) const override { return damage; }
  void Decide(GameObject& target) override;

  // The movement flags' push along the facing; the flags keep pushing after the last target is gone.
  void DriveByFlags();
  // Heads for patrol point i, pausing at each.
  void Patrol();
  // Turns on the spot while the point lies wider than patrolFov off the facing, else drives on.
  void TurnOrDrive(Vec3 point);
  // Sets the velocity to direction × moveSpeed × the physics step along the facing.
  void SetDriveVelocity(float direction);
  float DistanceTo(Vec3 point) const;
};

}  // namespace zirh
