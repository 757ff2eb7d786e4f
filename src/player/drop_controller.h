// DropController: the vehicle a drop gives the player for a while, the space ship (flies where
// it is steered and fires shells) or the war plane (flies straight on and drops atom bombs).
#pragma once

#include <string>
#include <vector>

#include "combat/shooter.h"
#include "platform/net/network_view.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

class Camera;
class GameManager;
class Gamepad;
class HealthBar;
class PlayerController;
class PlayerManager;
class Rigidbody2D;
class Slider;
class SoundManager;
class Text;

class DropController : public Shooter {
  ZIRH_COMPONENT(DropController)
 public:
  enum class Tank : int32_t { SpaceShip = 0, WarPlane = 1 };

  std::vector<Ref<Transform>> firePoints;
  // Shows the drop time left; the tank sets its maximum when it spawns the vehicle.
  Ref<HealthBar> healthBar;
  Ref<Slider> reloadBar;
  Ref<Transform> playerCanvas;
  Ref<Text> nametagText;
  Ref<Camera> playerCamera;
  Tank currentTank = Tank::SpaceShip;
  float moveSpeed = 0, rotateSpeed = 0;
  float bulletDamage = 0, bulletSpeed = 0, bulletSpread = 0;
  float maxHealth = 0;
  float reloadTime = 0;
  int magazineSize = 0;
  float fireRate = 0;
  float currentHealth = 0;
  bool isUsingAutoTurret = false, isUsingMissiles = false, isUsingPenetrator = false;
  float atomBombDamage = 3;
  float atomBombRadius = 15;
  float atomBombExplosionDelay = 5;
  bool isShooting = false;
  float x = 0, y = 0;
  float fireRate_ = 0;
  Ref<Rigidbody2D> rb;
  Ref<Transform> playerCameraTransform;
  Ref<NetworkView> PV;
  Ref<PlayerManager> playerManager;
  Vec3 canvasOffset;
  TagList targetTags = MakeTagList({std::string(Tags::EnemyTank), std::string(Tags::EnemyTurret)});
  Ref<Gamepad> gamepad;
  Ref<SoundManager> soundManager;
  Ref<GameManager> gameManager;
  int firePointLength = 0;
  // The tank that rides this vehicle, named by the spawn data (its view id) on every copy: its own
  // nametag and bars stay hidden while the vehicle carries the player's name and time bar.
  Ref<PlayerController> rider;

  // The shot sound: always "Shoot", whatever is asked for.
  void PlaySound(std::string sound);

  // Removes the object of that view, when this machine may.
  void RPC_Destroy(int id);
  void RPC_ChangeNametag(std::string name);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroy() override;
  // The camera, the time bar, the canvas and the fire control, on the owned copy.
  void Update() override;
  // Steering, the volley and the movement, on the owned copy.
  void FixedUpdate() override;

 private:
  void FireVolley();
  void HideRidersCanvas();
};

template <> struct EnumNames<DropController::Tank> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"SpaceShip", "WarPlane"};
};

}  // namespace zirh
