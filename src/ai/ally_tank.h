// AllyTank: an ally tank steered by the game, and the player's bot.
#pragma once

#include "ai/ai_tank.h"
#include "combat/damageable.h"

namespace zirh {

class AllyTank : public AiTank, public DamageableUnit<AllyTank> {
  ZIRH_COMPONENT(AllyTank)
 public:
  Ref<Transform> myPlayer;  // the player's tank this bot follows; empty for map allies
  bool isBot = false;

  AllyTank() : DamageableUnit(4) {}

  std::string_view UnitTag() const override;
  bool IsBot() const override { return isBot; }
  // A bot killed by a munition lets go of its player there; it leaves the ally count through its
  // own death, not here.
  void KilledBy(Transform* killer) override;

  void RPC_TakeDamage(float _damage);

 protected:
  // Starts at full health, so hits count from there.
  void OnFirstFrame() override;
  std::string_view ShotTemplate(BulletType kind) const override;
  // A rocket is fired with damage 0, so the munition factory gives it its own.
  float ShotDamage(std::string_view shotTemplate) const override;
};

}  // namespace zirh
