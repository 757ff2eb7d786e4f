// AllyTank: an ally tank steered by the game, and the player's bot.
#pragma once

#include "ai/ai_tank.h"

namespace zirh {

class AllyTank : public AiTank {
  ZIRH_COMPONENT(AllyTank)
 public:
  Ref<Transform> myPlayer;  // the player's tank this bot follows; empty for map allies
  bool isBot = false;
  float maxHealth = 4;
  float currentHealth = 0;

  // Applied on every copy; the caller's copy has applied it when the call returns.
  void TakeDamage(float _damage);

  void RPC_TakeDamage(float _damage);

 protected:
  // Starts at full health, so hits count from there.
  void OnFirstFrame() override;
  std::string_view ShotTemplate(BulletType kind) const override;
  // A rocket is fired with damage 0, so the munition factory gives it its own.
  float ShotDamage(std::string_view shotTemplate) const override;
};

}  // namespace zirh
