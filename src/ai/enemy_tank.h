// EnemyTank: the enemy's tank, placed in a map or summoned by a boss. It patrols or drives its
// attacker route until its scan finds a target, then fights it; settings make it lay a mine,
// carry a boss's health or summon tanks. The owned copy steers, fires and decides death.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ai/ai_tank.h"
#include "combat/damageable.h"
#include "match/head_count.h"

namespace zirh {

class GameManager;

class EnemyTank : public AiTank, public DamageableUnit<EnemyTank> {
  ZIRH_COMPONENT(EnemyTank)

 private:
  // What the canvas was last placed from: while the tank's and the canvas's transforms and the
  // offset are unchanged, the canvas stands where it would be put again and the write is skipped
  // (a tank at rest; the physics step after the frame's last move). First, so that it shares the
  // cache lines the follow reads anyway (canvas) instead of costing one more.
  struct CanvasPlacement {
    const Transform* canvas = nullptr;
    uint64_t version = 0;  // the larger of the tank's and the canvas's after the write
    Vec3 offset;
  };
  CanvasPlacement placed_;

 public:
  Ref<GameObject> headlightParent;
  Ref<Transform> canvas;
  // With the canvas, whose placement reads them every frame.
  Vec3 canvasOffset;
  Vec3 canvasOffset_;
  int placeMineTime = 100;
  int placeMineSpread = 50;
  bool canPlaceMine = true;
  float trackDelay = 2;
  float trackDistance = 0.5f;
  bool isAttacker = false;
  bool isAttackerLoop = false;
  std::vector<Ref<Transform>> targetPoints;
  float bossHealth = 0;
  float summonDelay = 0;
  bool canSummon = false;
  std::vector<Ref<Transform>> spawnPoints;
  Ref<GameManager> gameManager;
  Vec3 oldTrackPos;
  int point = 0;  // the attacker route point the tank heads for

  EnemyTank() : DamageableUnit(4) {}

  std::string_view UnitTag() const override;
  // Owner only: the wreck and a health pick-up, then the tank leaves every machine.
  void Die();
  // One mine, placeMineTime plus a spread of seconds after start-up.
  Sequence PlaceMine();
  // A "Lvl 1 Enemy" at a random spawn point every summonDelay seconds, on every copy.
  Sequence SpawnEnemy();
  // Track marks behind the moving tank.
  Sequence Repeat();

  void RPC_TakeDamage(float _damage);
  void RPC_Offset(std::string var);

 protected:
  void OnFirstFrame() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void LateUpdate() override;

  std::string_view ShotTemplate(BulletType kind) const override;
  bool SparesHiddenPlayers() const override { return true; }
  void ScanCollider(Collider2D& collider) override;
  bool ScansCollider(const Collider2D& collider) const override;

 private:
  HeadCount headCount_;
  void FollowWithCanvas();
  void FollowRoute();
};

}  // namespace zirh
