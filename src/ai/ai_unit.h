// AiUnit: how every unit the game steers finds, orders, faces and shoots its targets: a detection
// scan every half second, a target list nearest first, and volleys limited by a fire rate, a
// magazine and a reload. The unit classes say what differs (scan radius, bullets, decision).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "combat/shooter.h"
#include "platform/net/network_view.h"
#include "platform/scene/layer_mask.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

class Collider2D;

class AiUnit : public Shooter {
  ZIRH_COMPONENT(AiUnit)
 public:
  using BulletType = AiBulletType;

  std::vector<Ref<Transform>> firePoints;
  std::vector<std::string> targetTags;
  std::vector<Ref<GameObject>> targets;
  BulletType defaultBullet = BulletType::Player;
  float bulletSpeed = 250;
  float bulletSpread = 5;
  float fireRate = 4;
  float fireRate_ = 0;
  int magazineSize = 1;
  int currentAmmo = 0;
  float reloadTime = 4;
  bool isReloading = false;
  float fov = 45;
  float range = 5;
  LayerMask targetMask = 0;
  LayerMask obsactleMask = 0;
  float rotateSpeed = 2.5f;
  Ref<NetworkView> PV;

 private:
  // IsOwned's last answer, good while the room service's ownership epoch and PV are as then:
  // asked every step by every unit, it spares loading the view and its life token. Next to PV,
  // which it is checked against.
  struct Owned {
    static constexpr uint64_t kNever = ~uint64_t{0};
    uint64_t epoch = kNever;
    Ref<NetworkView> view;
    bool mine = false;
  };
  mutable Owned owned_;

 public:
  // Repeats every 0.5 seconds for as long as the unit exists; started once by the owner's start-up.
  Sequence DetectTrigger();
  Sequence Reload();
  // Negative when a is nearer to the unit than b, 0 when as near, positive when farther.
  int SortByDistance(const GameObject& a, const GameObject& b) const;
  // One shot from each fire point at the target; spends a volley and the fire-rate time even when
  // every fire point is skipped.
  void Volley(GameObject& target);

  // The first entry of the target list, while its object still exists.
  GameObject* FirstTarget() const;
  // PV's IsMine, asked of the room service from here.
  bool IsOwned() const;

 protected:
  void OnCreate() override;

  virtual float ScanRadius() const = 0;
  // What the unit does with its first target after each scan.
  virtual void Decide(GameObject& target) = 0;
  // The template a fire point shoots for the bullet kind; empty fires nothing.
  virtual std::string_view ShotTemplate(BulletType kind) const = 0;
  virtual float ShotDamage(std::string_view shotTemplate) const = 0;
  // Enemy units hold fire at a player hidden in a bush.
  virtual bool SparesHiddenPlayers() const { return false; }
  // Extra work of the first pass for each collider the query found (enemy tanks' bushes), for
  // the colliders that ScansCollider picks (the others are not even tested for overlap).
  virtual void ScanCollider(Collider2D&) {}
  virtual bool ScansCollider(const Collider2D&) const { return false; }
  // After the first pass has sorted the list (turrets' range trigger).
  virtual void AfterFirstPass() {}
  // Whether AfterFirstPass may enable, disable or move a collider, which a query after it can see.
  virtual bool FirstPassMovesColliders() const { return false; }

  // The rotation one facing step reaches from current toward the point, seen from the point from:
  // the goal turns the up vector onto the point, and the step covers factor of the way.
  static float FacingStep(float current, Vec3 from, Vec3 to, float factor);
  bool HasTag(const GameObject& object) const;

 private:
  // Whether the player's tank that the target belongs to hides in a bush.
  static bool IsHiddenPlayer(const GameObject& target);
  void ReloadChecks();
  void StartReload();
  void FirstPass();
  void SecondPass();
  // A collider the passes act on: a solid one with a target tag.
  bool IsCandidate(const Collider2D& collider) const;
  void Decision();

  std::vector<Collider2D*> found_;  // kept between scans: the query refills it
  // The first pass left in found_ what the second pass's query would find.
  bool secondPassKnown_ = false;
};

}  // namespace zirh
