// The player's tank: set-up on creation and first frame, nametag, bot and bot indicator, driving
// and the camera, firing and reload, and its side of the damage and heal pattern.
#include "player/player_controller.h"

#include <algorithm>
#include <cmath>

#include "account/account_manager.h"
#include "account/player_record.h"
#include "ai/ally_tank.h"
#include "combat/health_bar.h"
#include "combat/shell_hit.h"
#include "match/game_manager.h"
#include "platform/input/input.h"
#include "platform/net/room_service.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/render/camera.h"
#include "platform/scene/type_builder.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "player/autopilot.h"
#include "player/gamepad.h"
#include "player/player_manager.h"
#include "ui/death_cam.h"
#include "ui/sound_manager.h"

namespace zirh {

void PlayerController::Describe(TypeBuilder<PlayerController>& t) {
  t.Field("showComponents", &PlayerController::showComponents)
      .Field("firePoints", &PlayerController::firePoints)
      .Field("healthBar", &PlayerController::healthBar)
      .Field("reloadBar", &PlayerController::reloadBar)
      .Field("playerCanvas", &PlayerController::playerCanvas)
      .Field("headlightParent", &PlayerController::headlightParent)
      .Field("nametagText", &PlayerController::nametagText)
      .Field("botIndicator", &PlayerController::botIndicator)
      .Field("smokePoint", &PlayerController::smokePoint)
      .Field("playerCamera", &PlayerController::playerCamera)
      .Field("smoothSpeed", &PlayerController::smoothSpeed)
      .Field("disableSmoothness", &PlayerController::disableSmoothness)
      .Field("currentTank", &PlayerController::currentTank)
      .Field("moveSpeed", &PlayerController::moveSpeed)
      .Field("rotateSpeed", &PlayerController::rotateSpeed)
      .Field("bulletDamage", &PlayerController::bulletDamage)
      .Field("bulletSpeed", &PlayerController::bulletSpeed)
      .Field("bulletSpread", &PlayerController::bulletSpread)
      .Field("maxHealth", &PlayerController::maxHealth)
      .Field("reloadTime", &PlayerController::reloadTime)
      .Field("magazineSize", &PlayerController::magazineSize)
      .Field("fireRate", &PlayerController::fireRate)
      .Field("trackDelay", &PlayerController::trackDelay)
      .Field("trackDistance", &PlayerController::trackDistance)
      .Field("mineDamage", &PlayerController::mineDamage)
      .Field("healthMultiplier", &PlayerController::healthMultiplier)
      .Field("missileRotateSpeed", &PlayerController::missileRotateSpeed)
      .Field("missileSpotRange", &PlayerController::missileSpotRange)
      .Field("cameraParent", &PlayerController::cameraParent)
      .Field("duration", &PlayerController::duration)
      .Field("power", &PlayerController::power)
      .Field("rotationMultiplier", &PlayerController::rotationMultiplier)
      .Field("targetTags", &PlayerController::targetTags)
      .Field("drops", &PlayerController::drops)
      .Field("dropTimes", &PlayerController::dropTimes)
      .Rpc("RPC_ChangeNametag", &PlayerController::RPC_ChangeNametag)
      .Rpc("RPC_TakeDamage", &PlayerController::RPC_TakeDamage)
      .Rpc("RPC_Heal", &PlayerController::RPC_Heal)
      .Rpc("RPC_Destroy", &PlayerController::RPC_Destroy)
      .Rpc("RPC_CreateKillfeed", &PlayerController::RPC_CreateKillfeed)
      .Rpc("RPC_Offset", &PlayerController::RPC_Offset);
}
ZIRH_REGISTER_COMPONENT(PlayerController, Shooter)

void PlayerController::OnCreate() {
  rb = Ref<Rigidbody2D>(GetComponent<Rigidbody2D>());
  PV = Ref<NetworkView>(GetComponent<NetworkView>());
  if (currentTank == Tank::Op || currentTank == Tank::DShooter) isDropVehicle = true;
  if (currentTank == Tank::Boss) {
    maxHealth = 100;
    isDropVehicle = true;
  }
  // Every copy finds its manager through the spawn data: the manager's view id.
  if (PV && !PV->instantiationData.empty()) {
    int managerId = 0;
    if (ValueAs(PV->instantiationData[0], managerId))
      if (NetworkView* view = RoomService::Of(world()).Find(managerId))
        playerManager = Ref<PlayerManager>(view->GetComponent<PlayerManager>());
  }
}

void PlayerController::OnFirstFrame() {
  auto& room = RoomService::Of(world());
  const bool mine = PV && PV->IsMine();
  if (playerCanvas) canvasOffset = canvasOffset_ = playerCanvas->localPosition();
  currentHealth = maxHealth;
  if (healthBar) healthBar->SetMaxHealth(maxHealth);
  if (reloadBar) {
    reloadBar->maxValue = reloadTime;
    reloadBar->minValue = 0;
    reloadBar->SetValue(reloadBar->maxValue);
  }
  currentAmmo = magazineSize;
  if (playerCamera) playerCameraTransform = Ref<Transform>(&playerCamera->transform());
  if (playerCamera) deathCam = Ref<DeathCam>(playerCamera->GetComponent<DeathCam>());
  gamepad = Ref<Gamepad>(Gamepad::Instance(world()));
  soundManager = Ref<SoundManager>(SoundManager::Instance(world()));
  gameManager = Ref<GameManager>(GameManager::Instance(world()));
  firePointLength = static_cast<int>(firePoints.size());
  if (!disableSmoothness && playerCamera) playerCamera->transform().SetParent(nullptr);

  headCount_.In(*this, PV.get(), HeadCount::Side::Ally);
  if (mine)
    if (auto* autopilot = world().FindService<AutopilotSetting>(); autopilot && autopilot->enabled)
      gameObject().AddComponent<Autopilot>();
  if (mine) {
    if (currentTank == Tank::Ally) {
      PVName = std::string(UnitNames::AllyTankNametag);
      if (PV) PV->RPC(&PlayerController::RPC_ChangeNametag, RpcTarget::All, PVName);
      if (gameManager) gameManager->moneyMultiplier = 2;
    } else {
      PVName = room.NickName();
      if (PV) PV->RPC(&PlayerController::RPC_ChangeNametag, RpcTarget::All, PVName);
    }
  } else {
    if (playerCamera) world().Destroy(&playerCamera->gameObject());
    if (reloadBar) world().Destroy(&reloadBar->gameObject());
    if (botIndicator) world().Destroy(&botIndicator->gameObject());
  }

  SetUpDrops();
  dropCount = static_cast<int>(drops.size());
  SpawnBot();
  if (mine && !room.offlineMode()) StartLevelWatch();
  // Offline play fires the normal shell only; the drop list above still follows the garage's kind.
  if (room.offlineMode()) defaultBullet = std::string(BulletKinds::Normal);
}

void PlayerController::SetUpDrops() {
  namespace D = DropKinds;
  auto list = [](std::initializer_list<std::string_view> l) { return std::vector<std::string>(l.begin(), l.end()); };
  if (defaultBullet == BulletKinds::Missile) drops = list({D::SpaceShip, D::WarPlane, D::AutoTurret, D::Penetrator});
  else if (defaultBullet == BulletKinds::Penetrator) drops = list({D::SpaceShip, D::WarPlane, D::AutoTurret, D::Missile});
  if (currentTank == Tank::Ally) drops = list({D::SpaceShip, D::WarPlane, D::AutoTurret});
  const std::string& scene = world().activeSceneName();
  if (scene == Scenes::Boss) {
    std::erase(drops, std::string(D::WarPlane));
    std::erase(drops, std::string(D::SpaceShip));
  } else if (scene == Scenes::BaseDefense) {
    drops = list({D::AutoTurret});
  }
  // On Bushes too the canvas floats above the tank and moves onto it only while the tank hides
  // in a bush, whose sprite then covers it.
}

void PlayerController::SpawnBot() {
  if (!PV || !PV->IsMine() || !botIndicator || world().activeSceneName() == Scenes::Bushes) return;
  std::string_view bot = BotTemplateFor(currentTank);
  if (bot.empty()) return;
  // Beside the tank's left side and a little behind, out of the line of the first shots, which a
  // bot placed ahead took, and out of the way of a tank that turns right to leave the base on War;
  // within its stop distance of the tank, so that its first order ("Beni takip et.") does not
  // drive it into the tank it already stands by; and far enough aside that its bar, which floats
  // above it, lies off the tank's body and bars rather than across a track.
  constexpr float kBotSide = 0.98f, kBotBack = 0.15f;
  const Transform& t = transform();
  Vec3 at = t.position() - t.right() * kBotSide - t.up() * kBotBack;
  GameObject* spawned = RoomService::Of(world()).Instantiate(std::string(bot), at, 0);
  myBot = Ref<GameObject>(spawned);
  if (!spawned) return;
  if (auto* ally = spawned->GetComponent<AllyTank>()) ally->myPlayer = Ref<Transform>(&transform());
  botIndicatorTarget = Ref<Transform>(&spawned->transform());
}

void PlayerController::Update() {
  if (!PV || !PV->IsMine()) {
    // Other players' copies keep the nametag and bars upright above the tank too.
    FloatCanvas();
    return;
  }
  const float t = world().clock().deltaTime();
  PointBotIndicator();
  FollowWithCamera(t);
  ShakeCamera(t);
  RollCamera();
  if (gamepad) gamepad->ShowStopDrop(!isDrop && CanEndDropEarly());
  if (isDrop) return;  // riding a vehicle: the tank waits, its camera hidden
  if (gameManager && gameManager->showMissionText) {
    gameManager->showMissionText = false;
    StartSequence(MissionText());
  }
  SendChatOnReturn();
  RunDownBossHealth(t);
  FloatCanvas();
  FloatDropText();
  ShowEmote();
  FollowCarriedTurret();
  RequestDropEnd();
  RequestFireOrReload(t);
}

void PlayerController::FixedUpdate() {
  if (!PV || !PV->IsMine()) return;
  if (isDrop) {
    if (rb) {
      rb->SetAngularVelocity(0);
      rb->SetVelocity({0, 0});
    }
    return;
  }
  // While the chat is open the last input stays, so a held direction keeps the tank moving.
  if (gamepad && !(gameManager && gameManager->chatOpen)) {
    x = gamepad->Horizontal;
    y = gamepad->Vertical;
  }
  FireDueShot();
  Drive();
}

void PlayerController::Drive() {
  if (!rb) return;
  // The speeds are scaled by the physics step as the templates are tuned for; x = 1 turns clockwise.
  const float h = world().clock().fixedDeltaTime();
  rb->SetAngularVelocity(-(rotateSpeed * x * h));
  Vec3 up = transform().up();
  float speed = moveSpeed * y * h;
  rb->SetVelocity({up.x * speed, up.y * speed});
}

void PlayerController::PointBotIndicator() {
  if (!botIndicator) return;
  if (!botIndicatorTarget) {
    world().Destroy(&botIndicator->gameObject());
    return;
  }
  Vec3 target = botIndicatorTarget->position();
  Vec3 from = botIndicator->position();
  botIndicator->SetRotation(std::atan2(target.y - from.y, target.x - from.x) * kRad2Deg);
}

void PlayerController::FollowWithCamera(float t) {
  if (!playerCameraTransform) return;
  Vec3 tank = transform().position();
  Vec3 camera = playerCameraTransform->position();
  if (disableSmoothness) {
    playerCameraTransform->SetPosition({tank.x, tank.y, camera.z});
    return;
  }
  float k = std::clamp(static_cast<float>(smoothSpeed) * t, 0.0f, 1.0f);
  playerCameraTransform->SetPosition({camera.x + (tank.x - camera.x) * k, camera.y + (tank.y - camera.y) * k, camera.z});
}

void PlayerController::ShakeCamera(float t) {
  if (shakeTimeRemaining <= 0 || !playerCameraTransform) return;
  shakeTimeRemaining -= t;
  float dx = shakeRandom_.Range(-1.0f, 1.0f) * shakePower;
  float dy = shakeRandom_.Range(-1.0f, 1.0f) * shakePower;
  playerCameraTransform->Translate({dx, dy, 0});
  // The roll's amplitude falls linearly to 0 over the shake.
  float step = (_power / _length) * rotationMultiplier * t;
  shakeRot = shakeRot > 0 ? std::max(0.0f, shakeRot - step) : std::min(0.0f, shakeRot + step);
}

void PlayerController::RollCamera() {
  if (!playerCameraTransform) return;
  playerCameraTransform->SetRotation(shakeRot * world().random().Range(-1.0f, 1.0f));
}

void PlayerController::StartShake() {
  shakeTimeRemaining = duration;
  _length = duration;
  _power = power;
  shakePower = power;
  shakeRot = power * rotationMultiplier;
}

void PlayerController::SendChatOnReturn() {
  if (gameManager && gameManager->chatOpen && world().Service<Input>().GetKeyDown("Return"))
    gameManager->SendMessage(&transform());
}

void PlayerController::RunDownBossHealth(float t) {
  // A boss vehicle wears down on its bar only; its health stays.
  if (currentTank == Tank::Boss && isDropVehicle && healthBar)
    if (Slider* bar = healthBar->slider.get()) bar->SetValue(bar->value - t);
}

void PlayerController::ShowCanvas(bool shown) {
  if (playerCanvas) playerCanvas->gameObject().SetActive(shown);
}

void PlayerController::FloatCanvas() {
  if (playerCanvas) playerCanvas->SetPositionAndRotation(transform().position() + canvasOffset, 0);
}

// The nametag is the canvas's top line, about 0.5 above its centre; the text clears it.
Vec3 PlayerController::DropTextPlace() const { return transform().position() + canvasOffset + Vec3{0, 0.85f, 0}; }

void PlayerController::FloatDropText() {
  if (dropText_) dropText_->transform().SetPositionAndRotation(DropTextPlace(), 0);
}

void PlayerController::ShowEmote() {
  if (!gamepad) return;
  auto& room = RoomService::Of(world());
  // The bubble stands over the nametag, which would show through it as a second line.
  const Vec3 above = transform().position() + canvasOffset + Vec3{0, 0.95f, 0};
  if (!gamepad->isVisible && emote) {
    room.Destroy(emote.get());
    emote.Reset();
  }
  if (gamepad->isVisible && !emote) {
    GameObject* bubble = room.Instantiate(gamepad->currentEmote, above, 0);
    if (bubble) bubble->transform().SetParent(nullptr);
    emote = Ref<GameObject>(bubble);
  }
  if (emote) emote->transform().SetPositionAndRotation(above, 0);
}



void PlayerController::RequestFireOrReload(float t) {
  if (isReloading) {
    if (reloadBar) reloadBar->SetValue(reloadBar->value + t);
    return;
  }
  if (currentAmmo <= 0) {
    StartSequence(Reload());  // an empty magazine reloads by itself, also while the chat is open
    return;
  }
  const Input& in = world().Service<Input>();
  const bool chatOpen = gameManager && gameManager->chatOpen;
  const bool reload = (gamepad && gamepad->isReload) || in.GetKeyDown("R");
  if (reload && !chatOpen && currentAmmo != magazineSize) {
    if (reloadBar) reloadBar->SetValue(0);
    StartSequence(Reload());
    return;
  }
  const bool fire = (gamepad && gamepad->isShoot) || in.GetKey("Space");
  const double now = world().clock().time();
  if (fire && !chatOpen && now >= fireRate_) {
    isShooting = true;
    fireRate_ = static_cast<float>(now + 1 / fireRate);
  }
}

Sequence PlayerController::Reload() {
  isReloading = true;
  co_await Wait(reloadTime);
  currentAmmo = magazineSize;
  isReloading = false;
}

void PlayerController::FireDueShot() {
  if (!isShooting) return;
  PlaySound(std::string(Sounds::Shoot));
  currentAmmo -= 1;
  if (reloadBar && magazineSize > 0) reloadBar->SetValue(reloadBar->value - reloadBar->maxValue / magazineSize);
  inBush = false;  // firing gives the tank away
  isShooting = false;
  // A row that launches nothing still used up the shot.
  for (size_t i = 0; i < firePoints.size(); ++i)
    if (Transform* point = firePoints[i].get()) LaunchFrom(*point, i);
}

void PlayerController::LaunchFrom(Transform& point, size_t index) {
  namespace T = Templates;
  switch (currentTank) {
    case Tank::Ally:
      Shoot(std::string(T::AllyBullet), point, bulletDamage, bulletSpeed, bulletSpread, &transform());
      ShowMuzzleFlash();
      return;
    case Tank::Boss:
      Shoot(std::string(T::PlayerBullet), point, bulletDamage, bulletSpeed, bulletSpread, &transform());
      return;
    case Tank::Op:
      if (index == 0) Penetrator(std::string(T::Penetrator), point, bulletDamage, bulletSpeed, targetTags, &transform());
      else Missile(std::string(T::PlayerMissile), point, bulletDamage, bulletSpeed, missileRotateSpeed, targetTags,
                   missileSpotRange, &transform());
      return;
    case Tank::DShooter:
      Penetrator(std::string(T::Penetrator), point, bulletDamage, bulletSpeed, targetTags, &transform());
      return;
    default:
      LaunchByBullet(point);
  }
}

void PlayerController::LaunchByBullet(Transform& point) {
  namespace B = BulletKinds;
  namespace T = Templates;
  const bool known = defaultBullet == B::Normal || defaultBullet == B::Ally || defaultBullet == B::Missile ||
                     defaultBullet == B::Penetrator;
  // The drops' weapons replace the bullet kind; both at once fire nothing.
  const bool missiles = known && isUsingMissiles, piercing = known && isUsingPenetrator;
  if (missiles && piercing) return;
  if (missiles || (!piercing && defaultBullet == B::Missile)) {
    std::string_view name = missiles && defaultBullet == B::Penetrator ? T::Missile : T::PlayerMissile;
    Missile(std::string(name), point, bulletDamage, bulletSpeed, missileRotateSpeed, targetTags, missileSpotRange,
            &transform());
  } else if (piercing || defaultBullet == B::Penetrator) {
    Penetrator(std::string(T::Penetrator), point, bulletDamage, bulletSpeed, targetTags, &transform());
  } else if (defaultBullet == B::Normal || defaultBullet == B::Ally) {
    std::string_view name = defaultBullet == B::Ally ? T::AllyBullet : T::PlayerBullet;
    Shoot(std::string(name), point, bulletDamage, bulletSpeed, bulletSpread, &transform());
  }
}

void PlayerController::ShowMuzzleFlash() {
  if (!smokePoint || !gameManager || gameManager->ShootEffect.empty()) return;
  // Only this machine sees its own flash.
  GameObject* flash = world().Instantiate(gameManager->ShootEffect.name, smokePoint->position(), smokePoint->rotation());
  if (!flash) return;
  flash->transform().SetParent(smokePoint.get());
  flash->transform().SetLocalPosition({});
  flash->transform().SetLocalRotation(0);
}

void PlayerController::PlaySound(std::string /*sound*/) {
  if (soundManager) soundManager->Play(std::string(Sounds::Shoot));
}

Sequence PlayerController::Repeat() {
  for (;;) {
    float r = world().random().Range(-0.5f, 0.5f);
    Vec3 at = transform().position();
    Vec3 last = oldTrackPos;
    if (!isDropVehicle && PV && PV->IsMine() && Distance(Vec2{at.x, at.y}, Vec2{last.x, last.y}) >= trackDistance)
      RoomService::Of(world()).Instantiate(std::string(Templates::SmallTracks), at, transform().rotation());
    oldTrackPos = at;
    co_await Wait(trackDelay + r * trackDelay);
  }
}

Sequence PlayerController::MissionText() {
  // The match controller shows and hides the mission; the tank adds the sound as it appears.
  if (gameManager) StartSequence(gameManager->AnnounceMission());
  co_await Wait(1);
  if (soundManager) soundManager->Play(std::string(Sounds::Notification));
}

void PlayerController::RPC_ChangeNametag(std::string name) {
  // Every copy keeps the name too: a machine whose shell kills this tank names it in the killfeed.
  PVName = name;
  if (nametagText) nametagText->text = std::move(name);
}

void PlayerController::OnDestroy() {
  headCount_.Removed(*this);
  // A tank that dies carrying a turret leaves no drop-end button behind.
  if (PV && PV->IsMine() && gamepad) gamepad->ShowStopDrop(false);
}

void PlayerController::Heal(float heal) {
  if (PV) PV->RPC(&PlayerController::RPC_Heal, RpcTarget::All, heal);
}

std::string_view PlayerController::UnitTag() const { return Tags::Player; }

void PlayerController::RPC_TakeDamage(float damage, int shooterView) {
  if (!ApplyDamage(damage)) {
    if (currentHealth <= 0) headCount_.Out(*this, PV.get());
    // A survived hit jolts the owner's camera.
    else if (PV && PV->IsMine()) StartShake();
    return;
  }
  headCount_.Out(*this, PV.get());
  // The machine that resolved the hit named the shooter; its copy here is the camera's goal.
  if (NetworkView* shooter = shooterView != 0 ? RoomService::Of(world()).Find(shooterView) : nullptr) {
    KilledBy(&shooter->transform());
    if (!shooter->IsMine()) ReportKillBy(*shooter);
  }
  if (disableSmoothness && playerCamera) playerCamera->transform().SetParent(nullptr);
  else if (playerCamera) world().Destroy(&playerCamera->gameObject(), 10);
  // The death counts on the victim's own record, from the victim's machine.
  if (AccountManager* account = AccountManager::Instance(world())) account->UpdateVar(std::string(PlayerRecord::Deaths), 1);
  Die();
}

void PlayerController::ReportKillBy(const NetworkView& shooter) {
  RoomService& room = RoomService::Of(world());
  std::string nick;
  for (const Player& p : room.PlayerList())
    if (p.actorNumber == shooter.ownerActor) nick = p.nickName;
  const unsigned killers = ShellHit::kPlayer | ShellHit::kEnemyTurret | ShellHit::kEnemyTank | ShellHit::kSpaceShip;
  // A player who has left the room by now cannot be named: no line rather than a nameless one.
  auto killer = ShellHit::KillerOf(killers, shooter.gameObject().tag, nick, nullptr);
  if (killer && !killer->name.empty()) CreateKillfeed(killer->name, killer->icon, PVName);
}

void PlayerController::KilledBy(Transform* by) {
  // A copy of another machine's shell knows no shooter; it must not clear a known one.
  if (deathCam && by) deathCam->killer = Ref<Transform>(by);
}

void PlayerController::RPC_Heal(float heal) {
  ApplyHeal(heal);
}

void PlayerController::Die() {
  if (isDrop || isUsingAutoTurret) ForceStopDrop();  // a ride or a carried turret ends with the tank
  if (gameObject().CompareTag(Tags::EnemyTank))
    RoomService::Of(world()).Instantiate(std::string(Templates::Health), transform().position(), 0);
  // The bot counts itself out when it dies, in its next physics step, now its player is gone.
  if (playerManager) playerManager->Die(10, nullptr);
}

}  // namespace zirh
