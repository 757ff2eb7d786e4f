// Turret: what the enemy and ally turrets share: a stationary gun that scans with the AI scheme
// over its range, turns its gun part toward the nearest target while something stays in its
// range trigger, fires when the gun points within fov, and leaves remains when destroyed.
#pragma once

#include <optional>
#include <string_view>

#include "ai/ai_unit.h"
#include "combat/damageable.h"
#include "match/head_count.h"

namespace zirh {

class CircleCollider2D;

class Turret : public AiUnit, public DamageableUnit<Turret> {
  ZIRH_COMPONENT(Turret)
 public:
  Ref<CircleCollider2D> rangeTrigger;
  Ref<Transform> turret;  // the gun part; its up vector is the gun's direction
  float bulletDamage = 1.5f;
  bool isBossTurret = false;

  Turret();

  // One turning step of the gun part toward the target, over the current step.
  void RotateTurret(Transform& target);
  // Owner only, once: the remains and a scorch mark, then the turret leaves every machine.
  void Die();

  void RPC_TakeDamage(float damage);
  // The gun's rotation on the owner, for the other copies to turn theirs to.
  void RPC_RotateTurret(float rotation);

 protected:
  void OnFirstFrame() override;
  void OnDestroy() override;
  void Update() override;
  void FixedUpdate() override;
  void OnTriggerStay(Collider2D& other) override;

  float ScanRadius() const override { return range; }
  void Decide(GameObject& target) override;
  float ShotDamage(std::string_view shotTemplate) const override;
  void AfterFirstPass() override;
  bool FirstPassMovesColliders() const override { return true; }  // the range trigger

  // The head count this turret is in, if any.
  virtual std::optional<HeadCount::Side> CountedAs() const = 0;
  // The template of the wreck it leaves.
  virtual std::string_view Remains() const = 0;

 private:
  // The owner tells the others where its gun points, a few times a second while it turns.
  void SendGunRotation();
  // Other copies turn their gun most of the way toward the owner's each frame.
  void FollowGunRotation();

  bool dead_ = false;
  bool stayed_ = false;  // the range trigger met something in the last physics step
  HeadCount headCount_;
  float gunSent_ = 0;
  double gunSentAt_ = -1;
  float gunGoal_ = 0;
  bool gunGoalKnown_ = false;
};

}  // namespace zirh
