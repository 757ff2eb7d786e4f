// The vehicles of the drops: steering, shells or atom bombs, the camera and the time bar.
#include "player/drop_controller.h"

#include "combat/health_bar.h"
#include "match/game_manager.h"
#include "platform/input/input.h"
#include "platform/net/room_service.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/render/camera.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "player/gamepad.h"
#include "player/player_controller.h"
#include "ui/sound_manager.h"
#include "platform/scene/type_builder.h"

namespace zirh {

// Flies the drop vehicle on the machine that owns its view; other copies only keep the name and
// bar upright. Creation finds the tank riding it and hides that tank's canvas, and destruction
// brings the canvas back. In between, Update turns held fire into a pending shot at the allowed
// rate, and the next FixedUpdate spends it through FireVolley before it sets the velocities. Input
// therefore follows the frame rate while launching and movement follow the physics step, with
// isShooting as the link between them.
void DropController::Describe(TypeBuilder<DropController>& t) {
  t.Field("firePoints", &DropController::firePoints)
      .Field("healthBar", &DropController::healthBar)
      .Field("reloadBar", &DropController::reloadBar)
      .Field("playerCanvas", &DropController::playerCanvas)
      .Field("nametagText", &DropController::nametagText)
      .Field("playerCamera", &DropController::playerCamera)
      .Field("currentTank", &DropController::currentTank)
      .Field("moveSpeed", &DropController::moveSpeed)
      .Field("rotateSpeed", &DropController::rotateSpeed)
      .Field("bulletDamage", &DropController::bulletDamage)
      .Field("bulletSpeed", &DropController::bulletSpeed)
      .Field("bulletSpread", &DropController::bulletSpread)
      .Field("maxHealth", &DropController::maxHealth)
      .Field("reloadTime", &DropController::reloadTime)
      .Field("magazineSize", &DropController::magazineSize)
      .Field("fireRate", &DropController::fireRate)
      .Field("atomBombDamage", &DropController::atomBombDamage)
      .Field("atomBombRadius", &DropController::atomBombRadius)
      .Field("atomBombExplosionDelay", &DropController::atomBombExplosionDelay)
      .Field("targetTags", &DropController::targetTags)
      .Rpc("RPC_Destroy", &DropController::RPC_Destroy)
      .Rpc("RPC_ChangeNametag", &DropController::RPC_ChangeNametag);
}
ZIRH_REGISTER_COMPONENT(DropController, Shooter)

void DropController::OnCreate() {
  rb = Ref<Rigidbody2D>(GetComponent<Rigidbody2D>());
  // Set before the two uses below: both the camera choice and HideRidersCanvas depend on the view.
  PV = Ref<NetworkView>(GetComponent<NetworkView>());
  // The vehicle has no magazine to reload, so its bar is scaled away to nothing.
  if (reloadBar) reloadBar->transform().SetLocalScale({0, 0, 0});
  // Only the owner's copy switches its camera on, so another player's vehicle does not take over
  // this screen.
  if (PV && PV->IsMine() && playerCamera) playerCamera->gameObject().SetActive(true);
  HideRidersCanvas();
}

// On creation, so that no frame draws the tank's name and bars under the vehicle's own.
void DropController::HideRidersCanvas() {
  int riderId = 0;
  // The empty test must come before element 0 is read. Without a readable id, rider stays empty
  // and no canvas is touched.
  if (!PV || PV->instantiationData.empty() || !ValueAs(PV->instantiationData[0], riderId)) return;
  NetworkView* view = RoomService::Of(world()).Find(riderId);
  // The tank's view may not be found on this machine; rider is then empty, and both places that
  // use it test for that.
  rider = Ref<PlayerController>(view ? view->GetComponent<PlayerController>() : nullptr);
  if (rider) rider->ShowCanvas(false);
}

void DropController::OnDestroy() {
  // Removal takes effect before the frame is drawn: the tank's display returns in the same frame.
  if (rider) rider->ShowCanvas(true);
}

void DropController::OnFirstFrame() {
  // Taken once as the resting offset. Update adds it in world axes, so the canvas stays above the
  // vehicle instead of circling with its turns.
  if (playerCanvas) canvasOffset = playerCanvas->localPosition();
  currentHealth = maxHealth;
  // Any of these three may be absent, so each later use tests its reference first.
  gamepad = Ref<Gamepad>(Gamepad::Instance(world()));
  soundManager = Ref<SoundManager>(SoundManager::Instance(world()));
  gameManager = Ref<GameManager>(GameManager::Instance(world()));
  firePointLength = static_cast<int>(firePoints.size());
  if (playerCamera) playerCameraTransform = Ref<Transform>(&playerCamera->transform());
}

void DropController::Update() {
  const Vec3 at = transform().position();
  // Every copy keeps the vehicle's name and bar upright above it.
  if (playerCanvas) playerCanvas->SetPositionAndRotation(at + canvasOffset, 0);
  if (!PV || !PV->IsMine()) return;
  const float t = world().clock().deltaTime();
  // The camera takes the vehicle's x and y but keeps its own z, which holds its depth in front of
  // the scene.
  if (playerCameraTransform) {
    // The view never turns with the vehicle.
    playerCameraTransform->SetPositionAndRotation({at.x, at.y, playerCameraTransform->position().z}, 0);
  }
  // The bar counts in seconds: taking off the frame time lowers it by one each second at any frame
  // rate.
  if (healthBar)
    if (Slider* bar = healthBar->slider.get()) bar->SetValue(bar->value - t);
  const bool fire = (gamepad && gamepad->isShoot) || world().Service<Input>().GetKey("Space");
  const double now = world().clock().time();
  // fireRate is in shots per second and fireRate_ is the time the next shot is allowed. At a rate
  // of 2, a shot asked for at 10.0 sets 10.5, so held fire repeats every half second. A rate of 0
  // never fires, which also keeps the division below valid.
  if (fire && now >= fireRate_ && fireRate > 0) {
    isShooting = true;
    fireRate_ = static_cast<float>(now + 1 / fireRate);
  }
}

void DropController::FixedUpdate() {
  if (!PV || !PV->IsMine()) return;
  // With the chat open or the pad gone, x and y keep their last values, so the vehicle holds its
  // course.
  if (gamepad && !(gameManager && gameManager->chatOpen)) {
    x = gamepad->Horizontal;
    y = gamepad->Vertical;
  }
  // Must follow the pad read, or the pad's vertical would replace the thrust.
  if (currentTank == Tank::WarPlane) y = 1;  // the plane always flies on at full thrust
  if (isShooting) FireVolley();
  if (!rb) return;
  const float h = world().clock().fixedDeltaTime();
  // Positive angular velocity turns counter-clockwise, so the sign is flipped to make x = 1 turn
  // right. The product with the step is a tuning scale: a rotateSpeed of 5000 at a 0.02 step gives
  // 100.
  rb->SetAngularVelocity(-(rotateSpeed * x * h));
  const Vec3 up = transform().up();
  const float speed = moveSpeed * y * h;
  // Velocity is overwritten each step along the current facing, so no sideways drift survives a
  // turn, and y = 0 stops the vehicle at once.
  rb->SetVelocity({up.x * speed, up.y * speed});
}

void DropController::FireVolley() {
  PlaySound(std::string(Sounds::Shoot));
  // Cleared once per volley, so one request fires each point once, however many physics steps
  // follow before the next request.
  isShooting = false;
  for (const Ref<Transform>& point : firePoints) {
    if (!point) continue;
    // Each fire point launches its own projectile with the full damage: two points on the plane
    // drop two bombs of atomBombDamage each.
    if (currentTank == Tank::SpaceShip)
      Shoot(std::string(Templates::PlayerBullet), *point, bulletDamage, bulletSpeed, bulletSpread, &transform());
    else
      Atom(std::string(Templates::AtomBomb), *point, atomBombDamage, atomBombRadius, atomBombExplosionDelay, targetTags,
           &transform());
  }
}

void DropController::PlaySound(std::string /*sound*/) {
  if (soundManager) soundManager->Play(std::string(Sounds::Shoot));
}

void DropController::RPC_Destroy(int id) {
  auto& room = RoomService::Of(world());
  // An id that finds no view is ignored, so a request arriving after the object has gone does
  // nothing.
  NetworkView* view = room.Find(id);
  // A request names any view: only what this machine owns is removed here.
  if (view && view->IsMine()) room.Destroy(&view->gameObject());
}

void DropController::RPC_ChangeNametag(std::string name) {
  if (nametagText) nametagText->text = std::move(name);
}

}  // namespace zirh
