// PlayerController: the behaviour of the player's tank. The owned copy steers, fires and decides;
// the other copies show the tank and apply the remote calls.
#pragma once

#include <string>
#include <vector>

#include "combat/damageable.h"
#include "combat/shooter.h"
#include "match/head_count.h"
#include "platform/net/network_view.h"
#include "platform/scene/random.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

class Camera;
class CircleCollider2D;
class DeathCam;
class GameManager;
class Gamepad;
class PlayerManager;
class Rigidbody2D;
class Slider;
class SoundManager;
class Text;

class PlayerController : public Shooter, public DamageableUnit<PlayerController> {
  ZIRH_COMPONENT(PlayerController)
 public:
  bool showComponents = false;
  std::vector<Ref<Transform>> firePoints;
  Ref<Slider> reloadBar;
  Ref<Transform> playerCanvas;
  Ref<GameObject> headlightParent;
  Ref<Text> nametagText;
  Ref<Transform> botIndicator;
  Ref<Transform> smokePoint;
  Ref<Transform> botIndicatorTarget;
  Ref<Camera> playerCamera;
  int smoothSpeed = 0;
  bool disableSmoothness = false;
  Tank currentTank = Tank::Blue;
  float moveSpeed = 0, rotateSpeed = 0;
  float bulletDamage = 0, bulletSpeed = 0, bulletSpread = 0;
  float reloadTime = 0;
  int magazineSize = 0;
  float fireRate = 0;
  bool inBush = false;
  std::string PVName;
  std::string defaultBullet;
  float trackDelay = 0.5f, trackDistance = 0.5f;
  bool isUsingAutoTurret = false, isUsingMissiles = false, isUsingPenetrator = false;
  bool isShooting = false;
  bool isReloading = false;
  float x = 0, y = 0;
  int currentAmmo = 0;
  float fireRate_ = 0;
  float mineDamage = 3;
  float healthMultiplier = 0.5f;  // health a second the repair land gives
  bool canOffset = false;
  bool isDrop = false;
  bool isDropVehicle = false;
  Ref<GameObject> drop;
  Ref<Transform> playerCameraTransform;
  Ref<Gamepad> gamepad;
  Ref<SoundManager> soundManager;
  Ref<GameManager> gameManager;
  int firePointLength = 0;
  int dropCount = 0;
  float missileRotateSpeed = 20000;
  float missileSpotRange = 5;
  Ref<Transform> cameraParent;
  Vec3 oldTrackPos;
  Ref<GameObject> emote;
  float moveY = 0, moveX = 0;
  std::string randomDrop;
  float duration = 0.2f, power = 0.1f, rotationMultiplier = 7.5f;
  float shakeTimeRemaining = 0, shakePower = 0, shakeRot = 0, _length = 0, _power = 0;
  Ref<Rigidbody2D> rb;
  Ref<NetworkView> PV;
  Ref<PlayerManager> playerManager;
  Ref<CircleCollider2D> myCollider;
  Vec3 canvasOffset;
  Vec3 canvasOffset_;
  int lastLevel = 0, currentLevel = 0;
  Ref<GameObject> myBot;
  TagList targetTags = MakeTagList({std::string(Tags::EnemyTank), std::string(Tags::EnemyTurret)});
  std::vector<std::string> drops{DropKinds::All.begin(), DropKinds::All.end()};
  std::vector<float> dropTimes{DropKinds::DefaultTimes.begin(), DropKinds::DefaultTimes.end()};
  Ref<Transform> killer;
  // The death camera on playerCamera; it turns to the killer once the tank is gone.
  Ref<DeathCam> deathCam;

  PlayerController() : DamageableUnit(0) {}

  // A short camera jolt and roll; also run when the tank is hit and survives.
  void StartShake();
  // Leaves track marks while the tank moves; nothing in the tank starts it.
  Sequence Repeat();
  // The map's mission announcement, with its notification sound.
  Sequence MissionText();
  // Refills the magazine after reloadTime seconds; cannot be cancelled.
  Sequence Reload();
  // The shot sound: always "Shoot", whatever is asked for.
  void PlaySound(std::string sound);

  // The drops' timed effects (in player_controller_pickups.cpp).
  Sequence TempMissiles();
  Sequence TempPenetrators();
  // The end of a vehicle ride after the drop's time: the vehicle and its camera go, the tank's
  // camera comes back.
  Sequence StopDrop(Ref<GameObject> vehicle, std::string kind);
  // Sets the carried turret down after the drop's time (never on "BaseDefense").
  Sequence StopTurretDrop(Ref<GameObject> turret);
  // Ends a vehicle ride or a carried turret at once: the tank has died.
  void ForceStopDrop();
  // The mine's explosion and damage on this tank, naming the mine's layer as the killer.
  void MineDamage();

  void Heal(float heal) override;
  std::string_view UnitTag() const override;
  std::string_view KillfeedName() const override { return PVName; }
  bool IsHidden() const override { return inBush; }
  void KilledBy(Transform* killer) override;
  void Die();

  // The level watch: every 2.5 seconds the record's level; a rise by one pays the level's reward
  // and announces it.
  Sequence CheckLevelUp();
  // Shows or hides the object after the delay.
  Sequence LateToggle(Ref<GameObject> object, float delay, bool status);

  // Sends "RPC_CreateKillfeed" with the killer, the icon and the victim to all.
  virtual void CreateKillfeed(const std::string& name1, const std::string& icon, const std::string& name2);

  // Shows or hides the nametag and bars above the tank (hidden while the player rides a vehicle).
  void ShowCanvas(bool shown);
  // A missile, piercing or carried turret drop is in use: the drop-end control ends it now.
  bool CanEndDropEarly() const;

  void RPC_ChangeNametag(std::string name);
  void RPC_CreateKillfeed(std::string name1, std::string icon, std::string name2);
  // Removes a picked-up crate, a taken health pick-up or a triggered mine: acted on by the machine
  // that may remove it (its owner or the room host).
  void RPC_Destroy(int id);
  // "InBush" or "LeftBush": the canvas sits on the tank and the headlights go dark in a bush.
  void RPC_Offset(std::string var);
  // shooterView: the network view id of the unit whose munition dealt the damage, 0 for none (a
  // mine); the owner's copy turns its death camera to that unit when the hit kills.
  void RPC_TakeDamage(float damage, int shooterView);
  // The killfeed line of this tank's death by another machine's shot, sent by this owned copy,
  // which alone knows that the hit killed: the shooting machine's copy may trail it by a heal.
  void ReportKillBy(const NetworkView& shooter);
  void RPC_Heal(float heal);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void Update() override;
  void OnCollisionEnter(const Collision2D& collision) override;
  void OnTriggerEnter(Collider2D& other) override;
  void OnTriggerStay(Collider2D& other) override;
  void OnTriggerExit(Collider2D& other) override;

 private:
  HeadCount headCount_;
  // The owned tank of the player's side, not riding: the pick-up rules apply.
  bool PicksUp() const;
  void PickUpDrop(GameObject& crate);
  void StartVehicleOrTurret(const std::string& kind);
  void SetTurretDown();
  // No drop in use any more: the sound and the trace.
  void EndDrop();
  // Asks every machine to remove the pick-up, once: the tank's two colliders touch it both.
  bool Take(GameObject& pickup);
  void HideInBush(GameObject& bush);
  // One physics step on the repair land, while its counter lasts.
  void RepairOn();
  double repairedAt_ = -1;
  std::vector<Ref<GameObject>> taken_;
  // The camera jolt's own draws: a hit's shake leaves the match's draws (aim, drops, patrols) as
  // they were, so a seeded run plays the same whether or not the tank was shaken.
  Random shakeRandom_{1};
  void SetUpDrops();
  void SpawnBot();
  // The level reads of an owned tank online, then the watch (in player_controller_progress.cpp).
  void StartLevelWatch();
  void AnnounceLevelUp();
  // The frame's steps, in the order Update runs them.
  void PointBotIndicator();
  void FollowWithCamera(float t);
  void ShakeCamera(float t);
  void RollCamera();
  void SendChatOnReturn();
  void RunDownBossHealth(float t);
  void FloatCanvas();
  // A drop's text floats over the nametag and follows the tank while it lasts.
  Vec3 DropTextPlace() const;
  void FloatDropText();
  Ref<GameObject> dropText_;
  void ShowEmote();
  void FollowCarriedTurret();
  void RequestDropEnd();
  // The fire and reload controls become a shot due in the next physics step, or a reload.
  void RequestFireOrReload(float t);
  // The physics step's volley, when a shot is due.
  void FireDueShot();
  // What the volley launches from one fire point, by tank kind, bullet kind and drop weapons.
  void LaunchFrom(Transform& point, size_t index);
  void LaunchByBullet(Transform& point);
  void ShowMuzzleFlash();
  // The physics step's turning and driving, set (not added) every step.
  void Drive();
};

}  // namespace zirh
