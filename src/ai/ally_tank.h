// AllyTank: an ally tank steered by the game, and the player's bot.
#pragma once

#include "combat/combat_vocabulary.h"
#include "combat/shooter.h"
#include "platform/net/network_view.h"
#include "platform/scene/type_info.h"

namespace zirh {

class AllyTank : public Shooter {
  ZIRH_COMPONENT(AllyTank)
 public:
  using BulletType = AiBulletType;

  Ref<Transform> myPlayer;  // the player's tank this bot follows; empty for map allies
  bool isBot = false;
  BulletType defaultBullet = BulletType::Ally;
  float maxHealth = 0;
  float currentHealth = 0;
  Ref<NetworkView> PV;

 protected:
  void OnCreate() override;
};

}  // namespace zirh
