// The player's spawner: spawn positions per map, template and bullet mapping, respawn.
#include "player/player_manager.h"

#include "account/room_accounts.h"
#include "match/game_manager.h"
#include "platform/net/room_service.h"
#include "platform/render/camera.h"
#include "platform/scene/type_builder.h"
#include "platform/widgets/text.h"
#include "player/player_controller.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

// Gives one player a tank and replaces it after each death. The scene router hands over the
// choice, and on the first frame the owner's copy runs CreateController, which draws a position,
// maps the choice to a template and spawns it over the network. Die starts the countdown text and
// the delayed respawn side by side, and the respawn goes through CreateController again. A choice
// must therefore arrive before the first frame to shape the first tank; a later one counts from
// the next spawn.
void PlayerManager::Describe(TypeBuilder<PlayerManager>& t) {
  t.Field("selectedTank", &PlayerManager::selectedTank)
      .Field("selectedBullet", &PlayerManager::selectedBullet)
      .Field("tankName", &PlayerManager::tankName)
      .Field("randomPos", &PlayerManager::randomPos);
}
ZIRH_REGISTER_COMPONENT(PlayerManager, Component)

void PlayerManager::OnCreate() {
  PV = Ref<NetworkView>(GetComponent<NetworkView>());
  // Online, the spawn data names the owner's account for the room's scoreboards.
  std::string userId;
  // The tests run left to right, so entry 0 is read only when the list has one, and an empty id
  // registers nothing.
  if (PV && !PV->instantiationData.empty() && ValueAs(PV->instantiationData[0], userId) && !userId.empty())
    RoomAccounts::Register(world(), PV->ownerActor, userId);
}

void PlayerManager::OnFirstFrame() {
  // Only the owner's copy spawns, otherwise each machine in the room would add its own tank for
  // this player.
  if (PV && PV->IsMine()) CreateController();
}

void PlayerManager::TakeChoice(const std::string& tank, const std::string& bullet) {
  selectedTank = tank;
  selectedBullet = bullet;
}

Vec3 PlayerManager::SpawnPosition(std::string_view scene, bool enemy, Random& random, Vec3 previous) {
  auto R = [&](int a, int b) { return static_cast<float>(random.Range(a, b)); };
  auto F = [&](float a, float b) { return random.Range(a, b); };
  // Each draw is separate, x before y.
  auto at = [](float x, float y) { return Vec3{x, y, 0}; };
  if (scene == Scenes::War) {
    // x gets its own statement because C++ leaves the evaluation order of call arguments open; two
    // draws inside one call could swap. Draws of -2 and 1 give (-24.5, -14).
    if (!enemy) { float x = R(-5, 5) - 22.5f; return at(x, R(-3, 3) - 15); }
    float x = R(-1, 2) + 24;
    return at(x, R(-1, 2) + 15);
  }
  if (scene == Scenes::BigWar || scene == Scenes::Conqueror) {
    float x = R(-1, 2);
    return at(x, R(-1, 2) + (enemy ? 98 : 0));
  }
  if (scene == Scenes::Boss) {
    if (enemy) return at(5, 25);
    float x = F(-30, -22);
    return at(x, F(-23.5f, -19));
  }
  if (scene == Scenes::Defend || scene == Scenes::DefendBase) {
    float x = R(-1, 2);
    return at(x, R(-1, 2) + (enemy ? 80 : 0));
  }
  if (scene == Scenes::BaseDefense) {
    if (!enemy) return at(0, 0);
    float x = R(-1, 2);
    return at(x, R(-1, 2) + 80);
  }
  if (scene == Scenes::Bushes) {
    float x = R(-5, 6);
    return at(x, R(-5, 6));
  }
  if (scene == Scenes::SeaCastle) {
    float x = R(-10, 11);
    return at(x, R(-10, 11));
  }
  // The caller passes its current randomPos, so in a scene without a row the tank keeps spawning
  // at the same place.
  return previous;
}

void PlayerManager::CreateController() {
  randomPos = SpawnPosition(world().activeSceneName(), selectedTank == Selections::EnemySide, world().random(), randomPos);
  TankSelection selection = SelectTank(selectedTank);
  // The forced bullet overwrites the player's choice in the field itself, so it also holds for
  // later respawns until TakeChoice is called again.
  if (selection.forcedBullet) selectedBullet = std::string(*selection.forcedBullet);
  tankName = std::string(selection.templateName);

  Values data{ToValue(PV ? PV->viewId : 0)};
  GameObject* tank = RoomService::Of(world()).Instantiate(tankName, randomPos, 0, data);
  // Stored before the null test, so a failed spawn leaves the reference empty instead of pointing
  // at the previous tank.
  controller = Ref<GameObject>(tank);
  if (!tank) return;
  // Before the tank's first frame, so it starts with its bullet kind and camera settings.
  if (auto* pc = tank->GetComponent<PlayerController>()) {
    pc->defaultBullet = selectedBullet;
    GameManager* gm = GameManager::Instance(world());
    if (gm && gm->mainCam) {
      Camera* from = gm->mainCam->GetComponent<Camera>();
      if (pc->playerCamera && from) pc->playerCamera->CopyFrom(*from);
      gm->mainCam->SetActive(false);
    }
  }
}

void PlayerManager::Die(float delay, GameObject* camera) {
  if (GameManager* gm = GameManager::Instance(world()); gm && gm->dieText) gm->dieText->SetActive(true);
  StartSequence(RespawnText(delay));
  StartSequence(LateRespawn(delay, camera));
}

Sequence PlayerManager::LateRespawn(float delay, GameObject* /*camera*/) {
  // The old tank goes before the wait, so the player has none during the countdown; the reference
  // may already be empty by then.
  if (controller) RoomService::Of(world()).Destroy(controller.get());
  co_await Wait(delay);
  if (GameManager* gm = GameManager::Instance(world()); gm && gm->dieText) gm->dieText->SetActive(false);
  CreateController();
}

Sequence PlayerManager::RespawnText(float delay) {
  // A delay of 10 shows 10 down to 1, one text a second. The game manager is looked up again on
  // each pass, so no pointer is held across a wait.
  for (int i = 0; i < delay; ++i) {
    if (GameManager* gm = GameManager::Instance(world()); gm && gm->dieTextView)
      gm->dieTextView->text = "YOK EDİLDİN! (" + fmt::format("{}", delay - static_cast<float>(i)) + ")";
    co_await Wait(1);
  }
}

}  // namespace zirh
