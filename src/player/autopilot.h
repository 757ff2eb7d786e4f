// Autopilot: drives the local player's tank as a simple, steady player would, through the same
// on-screen pad a person presses: it picks the nearest enemy still counted, drives to it around
// walls, stands off at firing distance, turns onto it and fires, reloads between fights, goes for
// health when hurt, and on the base-defence map fetches drops and sets their turrets down by the
// base. `zirh --autopilot` puts it on each tank the player gets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Gamepad;
class NavGrid;
class PlayerController;

// The command line's choice, read by the player's tank when it starts.
struct AutopilotSetting {
  bool enabled = false;
};

class Autopilot : public Component {
  ZIRH_COMPONENT(Autopilot)
 public:
  float engageRange = 11;     // metres: a visible enemy this near is fought, not driven to
  float standOff = 7.5f;      // metres it keeps from the enemy it fights
  float tooClose = 4;         // metres under which it backs away
  float aimTolerance = 4;     // degrees off the target at which it fires
  float lowHealth = 0.45f;    // share of its health under which it goes for repairs
  int turretsToPlant = 2;     // carried turrets it sets down by the base on the base-defence map

  Autopilot();
  ~Autopilot() override;

 protected:
  void OnFirstFrame() override;
  void Update() override;

 private:
  struct Goal {
    GameObject* object = nullptr;
    Vec2 at;
    bool fight = false;  // an enemy to shoot at
  };
  Goal ChooseGoal(Vec2 here);
  // Whether fighting this enemy has stopped harming it, so the autopilot drives at it instead.
  bool FightIsStale(GameObject& enemy, double now);
  // What a watcher would see it make for: a new goal, with where the tank stands.
  void TraceGoal(const Goal& goal, Vec2 here);
  GameObject* NearestEnemy(Vec2 here, bool visibleOnly);
  GameObject* NearestTagged(Vec2 here, std::string_view tag);
  bool InSight(Vec2 from, Vec2 to);
  // Drives toward a point along the path, turning in place when it lies far off the facing.
  void DriveTo(Vec2 point, Vec2 here, float dt);
  // Faces the target, keeps the stand-off distance and fires when aimed.
  void Fight(GameObject& enemy, Vec2 here);
  // The turn toward a direction, for the next press; the degrees still to turn, signed
  // counter-clockwise.
  float Steer(Vec2 direction);
  void Press(float horizontal, float vertical, bool shoot);
  void ManageTurret(Vec2 here);
  bool Unstick(Vec2 here, float dt);

  PlayerController* tank_ = nullptr;
  // The pad lives in the match's persistent root, which goes a frame before the map when the
  // match ends: a weak reference, read as gone then.
  Ref<Gamepad> pad_;
  std::shared_ptr<NavGrid> grid_;
  std::vector<Vec2> path_;
  Vec2 pathGoal_;
  double nextPlan_ = 0;
  // Stuck detection: where the tank was when it last made headway, and an escape underway.
  Vec2 progressAt_;
  double progressTime_ = 0;
  double escapeUntil_ = 0;
  float escapeTurn_ = 1;
  bool wantsForward_ = false;
  int turretsPlanted_ = 0;
  float turn_ = 0;  // the pad's horizontal the last steering asked for
  uint32_t wallBits_ = 0;
  bool repairing_ = false;
  double healedAt_ = 0, noRepairUntil_ = 0;
  float healthSeen_ = 0;
  Ref<GameObject> fought_;
  float foughtHealth_ = 0;
  double foughtSince_ = 0, driveInsteadUntil_ = 0;
  Ref<GameObject> lastGoal_;
  bool lastFight_ = false;
};

}  // namespace zirh
