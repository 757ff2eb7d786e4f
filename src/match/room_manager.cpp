// Scene routing and the start of a match.
#include "match/room_manager.h"

#include "combat/combat_vocabulary.h"
#include "match/game_manager.h"
#include "match/launch_choice.h"
#include "platform/net/room_service.h"
#include "player/player_manager.h"

namespace zirh {

void RoomManager::Describe(TypeBuilder<RoomManager>& t) {
  t.Field("currentTank", &RoomManager::currentTank)
      .Field("currentBullet", &RoomManager::currentBullet)
      .Field("playerCanvas", &RoomManager::playerCanvas)
      .Operation("StartGame", &RoomManager::StartGame);
}
ZIRH_REGISTER_COMPONENT(RoomManager, Component)

void RoomManager::OnCreate() {
  if (!Instance(world())) world().SetInstance(this);
  if (auto* choice = world().FindService<LaunchChoice>()) {
    if (!choice->tank.empty()) currentTank = choice->tank;
    if (!choice->bullet.empty()) currentBullet = choice->bullet;
  }
}

void RoomManager::OnEnable() {
  subscription_ = world().sceneLoaded.Subscribe([this](const std::string& scene) { OnSceneLoaded(scene); });
  RoomService::Of(world()).AddCallbackTarget(this);
}

void RoomManager::OnDisable() {
  world().sceneLoaded.Unsubscribe(subscription_);
  if (auto* room = world().FindService<RoomService>()) room->RemoveCallbackTarget(this);
}

void RoomManager::OnSceneLoaded(const std::string& scene) {
  // A second router (the copy a map scene carries for standalone runs) leaves routing to the first.
  if (Instance(world()) != this) return;
  GameManager* gm = GameManager::Instance(world());
  if (scene == Scenes::Menu) {
    if (gm) gm->inGame = false;
    return;
  }
  if (scene == Scenes::GameResults) {
    if (gm) gm->inGame = false;
    if (playerCanvas) playerCanvas->SetActive(false);
    return;
  }
  if (Scenes::IsMap(scene)) StartGame();
}

void RoomManager::StartGame() {
  GameObject* manager = RoomService::Of(world()).Instantiate(std::string(Templates::PlayerManager), {}, 0);
  if (manager)
    if (auto* pm = manager->GetComponent<PlayerManager>()) {
      pm->selectedTank = currentTank;
      pm->selectedBullet = currentBullet;
    }
  if (playerCanvas) playerCanvas->SetActive(true);
  if (GameManager* gm = GameManager::Instance(world())) gm->inGame = true;
}

}  // namespace zirh
