// Scene routing and the start of a match.
#include "match/room_manager.h"

#include "account/account_manager.h"
#include "account/garage_choice.h"
#include "match/game_manager.h"
#include "match/launch_choice.h"
#include "match/player_spawner.h"
#include "platform/cloud/cloud_services.h"
#include "platform/net/room_service.h"
#include "platform/scene/type_builder.h"
#include "platform/widgets/button.h"
#include "ui/pop_up.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

void RoomManager::Describe(TypeBuilder<RoomManager>& t) {
  t.Field("currentTank", &RoomManager::currentTank)
      .Field("currentBullet", &RoomManager::currentBullet)
      .Field("playerCanvas", &RoomManager::playerCanvas)
      .Operation("StartGame", &RoomManager::StartGame);
}
ZIRH_REGISTER_COMPONENT(RoomManager, Component)

RoomManager* RoomManager::Instance(World& world) { return world.GetInstance<RoomManager>(); }

void RoomManager::OnCreate() {
  if (auto* choice = world().FindService<LaunchChoice>()) {
    if (!choice->tank.empty()) currentTank = choice->tank;
    if (!choice->bullet.empty()) currentBullet = choice->bullet;
  }
  if (Instance(world())) return;
  world().SetInstance(this);
  // The garage, in a folder below, stores the shown choice here.
  Ref<RoomManager> self(this);
  GarageChoice& garage = world().Service<GarageChoice>();
  garage.storeTank = [self](const std::string& name) {
    if (RoomManager* live = self.get()) live->currentTank = name;
  };
  garage.storeBullet = [self](const std::string& name) {
    if (RoomManager* live = self.get()) live->currentBullet = name;
  };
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
  if (scene == Scenes::Menu) OnMenuLoaded(gm);
  else if (scene == Scenes::GameResults) OnResultsLoaded(gm);
  else if (Scenes::IsMap(scene)) StartGame();
}

void RoomManager::OnMenuLoaded(GameManager* gm) {
  if (!gm) return;
  AccountManager* account = AccountManager::Instance(world());
  // Clearing the flag ends the periodic in-match refresh before its next load.
  if (gm->wasInGame && account && account->UpdateIGScores_isRunning) account->UpdateIGScores_isRunning = false;
  gm->inGame = false;
  gm->RefreshWaitingText();
  if (!gm->connectionLost) return;
  gm->connectionLost = false;
  if (PopUp* popUp = PopUp::Instance(world()); popUp && popUp->connectionLostScreen)
    popUp->connectionLostScreen->SetActive(true);
}

void RoomManager::OnResultsLoaded(GameManager* gm) {
  if (gm) gm->inGame = false;
  if (playerCanvas) playerCanvas->SetActive(false);
  if (GameObject* back = world().Find("BACK_BUTTON"))
    if (auto* button = back->GetComponent<Button>()) {
      // The controller of the click's time: the one of this load may be gone by then.
      World* w = &world();
      button->onClick.AddListener([w] {
        if (GameManager* live = GameManager::Instance(*w)) live->BackToMainMenu();
      });
    }
  if (!RoomService::Of(world()).offlineMode()) LoadEndOfMatchScores();
}

void RoomManager::LoadEndOfMatchScores() {
  if (AccountManager* account = AccountManager::Instance(world())) account->LoadScoresEG();
}

void RoomManager::LoadInMatchScores() {
  if (AccountManager* account = AccountManager::Instance(world())) StartSequence(account->LoadScoresIGCoroutine());
}

void RoomManager::StartGame() {
  // Before any garage choice the player still drives and fires: the first tank and the bullet
  // kind every account owns.
  if (currentTank.empty()) currentTank = std::string(Selections::Balanced);
  if (currentBullet.empty()) currentBullet = std::string(BulletKinds::Normal);
  // The manager carries this machine's account, by which the room's boards find its record.
  Values data;
  if (!RoomService::Of(world()).offlineMode())
    if (std::optional<CloudUser> user = CloudServices::Of(world()).accounts().CurrentUser()) data.push_back(user->uid);
  GameObject* manager = RoomService::Of(world()).Instantiate(std::string(Templates::PlayerManager), {}, 0, data);
  if (manager)
    if (auto* pm = manager->GetComponent<PlayerSpawner>()) pm->TakeChoice(currentTank, currentBullet);
  if (playerCanvas) playerCanvas->SetActive(true);
  // The start button raised the wait screen; it lives on the persistent root, so it would stay
  // over the match's controls.
  if (PopUp* popUp = PopUp::Instance(world())) popUp->WaitScreen(false);
  if (!RoomService::Of(world()).offlineMode()) LoadInMatchScores();
  if (GameManager* gm = GameManager::Instance(world())) {
    gm->inGame = true;
    gm->RefreshWaitingText();
    // Every match opens with its map's mission; the local tank picks the flag up on its first frames.
    gm->missionAnnounced = false;
    gm->showMissionText = true;
  }
}

}  // namespace zirh
