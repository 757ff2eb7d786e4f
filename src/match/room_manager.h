// RoomManager: the scene router. Routes each loaded scene by its name and creates the player's
// presence in a map with the tank and bullet chosen in the garage.
#pragma once

#include <string>

#include "platform/net/room_types.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/type_info.h"

namespace zirh {

class GameManager;

class RoomManager : public Component, public RoomCallbacks {
  ZIRH_COMPONENT(RoomManager)
 public:
  static RoomManager* Instance(World& world);

  std::string currentTank;
  std::string currentBullet;
  Ref<GameObject> playerCanvas;

  // Spawns this machine's player manager with the garage's choice.
  void StartGame();
  void OnSceneLoaded(const std::string& scene);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Routing of the menu and the results scene.
  void OnMenuLoaded(GameManager* gm);
  void OnResultsLoaded(GameManager* gm);
  // Hooks for the account manager's scoreboards, online only.
  void LoadEndOfMatchScores();
  void LoadInMatchScores();

  Event<const std::string&>::Id subscription_ = 0;
};

}  // namespace zirh
