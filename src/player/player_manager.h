// PlayerManager: the per-player spawner that creates the player's tank at the map's spawn
// position and again ten seconds after each death, with the countdown text.
#pragma once

#include <string>

#include "match/player_spawner.h"
#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/random.h"
#include "platform/scene/type_info.h"

namespace zirh {

class PlayerManager : public Component, public PlayerSpawner {
  ZIRH_COMPONENT(PlayerManager)
 public:
  Ref<NetworkView> PV;
  Ref<GameObject> controller;
  std::string selectedTank;
  std::string selectedBullet;
  std::string tankName;
  Vec3 randomPos;

  // The scene router's hand-over: the garage's tank and bullet.
  void TakeChoice(const std::string& tank, const std::string& bullet) override;
  // Draws the spawn position, maps the selection to a template and spawns the tank.
  void CreateController();
  // Called by the tank at its death: shows the notice and respawns after delay seconds.
  void Die(float delay, GameObject* camera = nullptr);
  Sequence LateRespawn(float delay, GameObject* camera);
  Sequence RespawnText(float delay);

  // The spawn position for a scene and side; unchanged for scenes without a row.
  static Vec3 SpawnPosition(std::string_view scene, bool enemySide, Random& random, Vec3 previous);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
};

}  // namespace zirh
