// AllyTank: an ally tank steered by the game, and the player's bot. Placed in a map it patrols and
// fights the enemies; made by a player's tank it follows that player's orders (the match
// controller's botText on the owning machine) while it knows no target. The owned copy steers,
// fires and decides death.
#pragma once

#include <string>

#include "ai/ai_tank.h"
#include "combat/damageable.h"
#include "match/head_count.h"

namespace zirh {

class CircleCollider2D;
class GameManager;

class AllyTank : public AiTank, public DamageableUnit<AllyTank> {
  ZIRH_COMPONENT(AllyTank)
 public:
  Ref<Transform> canvas;
  Ref<CircleCollider2D> spotCollider;
  bool isBot = false;
  Ref<Transform> spawnPos;
  Ref<Transform> stayTransform;
  float healthMultiplier = 0.25f;
  Vec3 canvasOffset;
  Ref<Transform> myPlayer;  // the player's tank this bot obeys; empty for map allies
  Ref<GameManager> gameManager;
  std::string oldBotText;
  float _spotDistance = 7.5f;
  std::string newBotCmd;
  bool commandChanged = false;

  AllyTank() : DamageableUnit(4) {}

  std::string_view UnitTag() const override;
  bool IsBot() const override { return isBot; }
  // A bot killed by a munition lets go of its player there; it leaves the ally count through its
  // own death.
  void KilledBy(Transform* killer) override;
  void Heal(float heal) override;
  // Owner only, once: the tank leaves the ally count, leaves a scorch mark and every machine.
  void Die();

  void RPC_TakeDamage(float _damage);
  void RPC_Heal(float heal);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  std::string_view ShotTemplate(BulletType kind) const override;
  // A rocket is fired with damage 0, so the munition factory gives it its own.
  float ShotDamage(std::string_view shotTemplate) const override;

 private:
  // Reads botText; false when the bot has died because its player is gone.
  bool TakeOrders();
  void CarryOutOrder();
  // Drives to an order point, pausing on arrival; turn is the order's own turning step.
  template <class Turn> void DriveToOrderPoint(Vec3 point, Turn turn);
  void SetSpotDistance(float distance);
  void TraceBot(std::string_view what) const;
  GameManager* Manager();

  bool dead_ = false;
  HeadCount headCount_;
};

}  // namespace zirh
