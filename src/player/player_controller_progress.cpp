// The player's tank's progress: the level watch that pays and announces a level-up, and the
// delayed toggle its pop-ups close with.
#include "account/account_manager.h"
#include "account/player_record.h"
#include "match/game_manager.h"
#include "platform/scene/world.h"
#include "platform/widgets/text.h"
#include "player/player_controller.h"
#include "ui/sound_manager.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

void PlayerController::StartLevelWatch() {
  AccountManager* account = AccountManager::Instance(world());
  if (!account) return;
  // The watch does not wait for the first read: lastLevel normally arrives first.
  StartSequence(account->GetLastLevel(lastLevel));
  StartSequence(account->GetCurrentLevel(currentLevel));
  StartSequence(CheckLevelUp());
}

Sequence PlayerController::CheckLevelUp() {
  for (;;) {
    if (AccountManager* account = AccountManager::Instance(world())) co_await account->GetCurrentLevel(currentLevel);
    // Only a rise by exactly one level between two reads is paid and announced.
    if (currentLevel == lastLevel + 1) AnnounceLevelUp();
    co_await Wait(2.5f);
  }
}

void PlayerController::AnnounceLevelUp() {
  lastLevel = currentLevel;
  GameManager* gm = gameManager.get();
  int reward = 0;
  if (gm && currentLevel >= 1 && currentLevel <= static_cast<int>(gm->Level.Levels.size()))
    reward = gm->Level.Levels[static_cast<size_t>(currentLevel - 1)].reward;
  if (AccountManager* account = AccountManager::Instance(world()))
    account->UpdateVar(std::string(PlayerRecord::Money), reward);
  if (gm && gm->LevelUpPopUp) gm->LevelUpPopUp->SetActive(true);
  if (gm && gm->LevelUpPopUpText)
    gm->LevelUpPopUpText->text = "Seviye Atladın!\n( <color=#FFC000>" + std::to_string(currentLevel) +
                                 "</color> )\nÖdül: <color=#00C0FF>$" + std::to_string(reward) + "</color>";
  if (soundManager) soundManager->Play(std::string(Sounds::Notification));
  if (gm && gm->LevelUpPopUp) StartSequence(LateToggle(gm->LevelUpPopUp, 4, false));
  if (gm && PV && PV->IsMine()) gm->SendLvlUpMessage(currentLevel, reward);
}

Sequence PlayerController::LateToggle(Ref<GameObject> object, float delay, bool status) {
  co_await Wait(delay);
  if (object) object->SetActive(status);
}

}  // namespace zirh
