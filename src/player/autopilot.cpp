// The autopilot's choice of goal, path following, fighting, repairs and carried turrets.
#include "player/autopilot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "ai/ally_turret.h"
#include "ai/enemy_turret.h"
#include "player/gamepad.h"
#include "player/nav_grid.h"
#include "player/player_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/content.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

namespace {

constexpr float kTankClearance = 0.55f;  // metres: the tank's radius and a little room
constexpr double kReplanInterval = 0.5;   // seconds between path searches
constexpr float kWaypointReach = 0.6f;    // metres at which a path cell counts as reached
constexpr float kTurnInPlace = 35;        // degrees off at which the tank stops to turn
constexpr float kDeadBand = 3;            // degrees off it leaves uncorrected
constexpr double kStuckAfter = 1.2;       // seconds without headway while driving
constexpr double kEscapeFor = 0.8;        // seconds of backing out
// Where carried turrets go down, from the base: either side of its front in turn.
Vec2 BeforeBase(int planted) { return {planted % 2 == 0 ? -3.0f : 3.0f, 5}; }

// The map's grid, kept for the tanks that follow on the same map (respawns).
struct AutopilotGrid {
  std::string scene;
  std::shared_ptr<NavGrid> grid;
};

uint32_t LayerBits(const World& world, std::initializer_list<std::string_view> names) {
  uint32_t bits = 0;
  for (std::string_view name : names)
    if (int layer = world.content().NameToLayer(std::string(name)); layer >= 0) bits |= 1u << layer;
  return bits;
}

// Only the enemies the head count waits for: a boss's own turrets stand outside it.
bool Counted(const GameObject& o) {
  if (o.tag == Tags::EnemyTank) return true;
  if (o.tag != Tags::EnemyTurret) return false;
  const auto* turret = o.GetComponent<EnemyTurret>();
  return turret && turret->defaultBullet != AiBulletType::Boss;
}

bool Alive(const GameObject& o) {
  if (o.pendingDestroy() || !o.activeInHierarchy()) return false;
  const Damageable* unit = Damageable::Of(o);
  return !unit || unit->currentHealth > 0;
}

}  // namespace

void Autopilot::Describe(TypeBuilder<Autopilot>& t) {
  t.Field("engageRange", &Autopilot::engageRange)
      .Field("standOff", &Autopilot::standOff)
      .Field("tooClose", &Autopilot::tooClose)
      .Field("aimTolerance", &Autopilot::aimTolerance)
      .Field("lowHealth", &Autopilot::lowHealth)
      .Field("turretsToPlant", &Autopilot::turretsToPlant);
}
ZIRH_REGISTER_COMPONENT(Autopilot, Component)

Autopilot::Autopilot() = default;
Autopilot::~Autopilot() = default;

void Autopilot::OnFirstFrame() {
  tank_ = GetComponent<PlayerController>();
  pad_ = Ref<Gamepad>(Gamepad::Instance(world()));
  if (!tank_ || !pad_) {
    world().log().Error("autopilot: the tank has no {}; it cannot drive", tank_ ? "on-screen pad" : "PlayerController");
    return;
  }
  auto& kept = world().Service<AutopilotGrid>();
  if (!kept.grid || kept.scene != world().activeSceneName()) {
    kept.scene = world().activeSceneName();
    kept.grid = std::make_shared<NavGrid>();
    // Drops are driven round, except where the autopilot wants their turrets.
    const bool wantsDrops = kept.scene == Scenes::BaseDefense;
    const uint32_t blocking = LayerBits(world(), {"Wall", "Water"}) | (wantsDrops ? 0 : LayerBits(world(), {"Pickup"}));
    kept.grid->Build(PhysicsWorld::Of(world()), blocking, kTankClearance);
  }
  grid_ = kept.grid;
  wallBits_ = LayerBits(world(), {"Wall"});
  progressAt_ = transform().position().xy();
  progressTime_ = world().clock().time();
}

void Autopilot::Update() {
  if (!tank_ || !pad_ || !tank_->PV || !tank_->PV->IsMine() || tank_->currentHealth <= 0) return;
  // Riding a drop's vehicle the tank waits; the ride ends by itself.
  if (tank_->isDrop) {
    Press(0, 0, false);
    return;
  }
  const float dt = world().clock().deltaTime();
  const Vec2 here = transform().position().xy();
  wantsForward_ = false;
  if (Unstick(here, dt)) return;
  // Between fights a partly spent magazine is filled again.
  const bool reload = !tank_->isReloading && tank_->currentAmmo < tank_->magazineSize && !NearestEnemy(here, true);
  if (reload) pad_->Reload();
  else pad_->StopReload();
  ManageTurret(here);
  const Goal goal = ChooseGoal(here);
  TraceGoal(goal, here);
  if (goal.fight && goal.object) {
    Fight(*goal.object, here);
    return;
  }
  if (!goal.object) {
    Press(0, 0, false);
    return;
  }
  DriveTo(goal.at, here, dt);
}

Autopilot::Goal Autopilot::ChooseGoal(Vec2 here) {
  // Hurt, it repairs first, unless an enemy is already upon it.
  const double now = world().clock().time();
  const bool hurt = tank_->currentHealth < lowHealth * tank_->maxHealth;
  if (hurt && !repairing_ && now >= noRepairUntil_) {
    repairing_ = true;
    healedAt_ = now;
    healthSeen_ = tank_->currentHealth;
  }
  if (tank_->currentHealth > healthSeen_) {
    healthSeen_ = tank_->currentHealth;
    healedAt_ = now;
  }
  // Full again, or nothing has healed it for a while (the land's counter is spent): fight on.
  constexpr double kRepairPatience = 20, kNoRepairFor = 30;
  if (repairing_ && (tank_->currentHealth >= tank_->maxHealth || now - healedAt_ > kRepairPatience)) {
    if (tank_->currentHealth < tank_->maxHealth) noRepairUntil_ = now + kNoRepairFor;
    repairing_ = false;
  }
  GameObject* seen = NearestEnemy(here, true);
  // A fight begun on the way to repairs goes on until the enemy has fallen back well away.
  const float closeFor = lastFight_ ? tooClose + 3 : tooClose + 1;
  const bool close = seen && Distance(here, seen->transform().position().xy()) < closeFor;
  if (repairing_ && !close) {
    if (GameObject* health = NearestTagged(here, Tags::Health)) return {health, health->transform().position().xy()};
    if (GameObject* land = NearestTagged(here, Tags::RepairLand)) {
      // On the land it waits for the repair; the land heals only a standing or moving tank on it.
      const Vec2 at = land->transform().position().xy();
      if (Distance(here, at) < 1) return {};
      return {land, at};
    }
    repairing_ = false;  // nothing to repair at: fight on
  }
  if (seen && Distance(here, seen->transform().position().xy()) <= engageRange && !FightIsStale(*seen, now))
    return {seen, {}, true};
  if (tank_->isUsingAutoTurret)
    if (GameObject* base = NearestTagged(here, Tags::Base)) return {base, base->transform().position().xy() + BeforeBase(turretsPlanted_)};
  // On the base-defence map it fetches a drop while no enemy is in sight.
  if (world().activeSceneName() == Scenes::BaseDefense && turretsPlanted_ < turretsToPlant && !tank_->isUsingAutoTurret)
    if (GameObject* drop = NearestTagged(here, Tags::Drop)) return {drop, drop->transform().position().xy()};
  if (GameObject* enemy = NearestEnemy(here, false)) return {enemy, enemy->transform().position().xy()};
  return {};
}

bool Autopilot::FightIsStale(GameObject& enemy, double now) {
  // Shots that never tell (an edge in the way, a target it cannot reach): it drives closer for a while.
  constexpr double kNoHarmFor = 12, kDriveFor = 6;
  const Damageable* unit = Damageable::Of(enemy);
  const float health = unit ? unit->currentHealth : 0;
  if (&enemy != fought_.get() || health < foughtHealth_) {
    fought_ = Ref<GameObject>(&enemy);
    foughtHealth_ = health;
    foughtSince_ = now;
  }
  if (now < driveInsteadUntil_) return true;
  if (now - foughtSince_ < kNoHarmFor) return false;
  driveInsteadUntil_ = now + kDriveFor;
  foughtSince_ = now + kDriveFor;
  return true;
}

void Autopilot::TraceGoal(const Goal& goal, Vec2 here) {
  if (goal.object == lastGoal_.get() && goal.fight == lastFight_) return;
  lastGoal_ = Ref<GameObject>(goal.object);
  lastFight_ = goal.fight;
  world().Trace({{"event", "autopilot"},
                 {"goal", goal.object ? goal.object->name : ""},
                 {"tag", goal.object ? goal.object->tag : ""},
                 {"fight", goal.fight},
                 {"health", tank_->currentHealth},
                 {"position", {here.x, here.y}}});
}

GameObject* Autopilot::NearestEnemy(Vec2 here, bool visibleOnly) {
  GameObject* best = nullptr;
  float bestDistance = 0;
  for (GameObject* o : world().RootObjects()) {
    if (!Counted(*o) || !Alive(*o)) continue;
    const Vec2 at = o->transform().position().xy();
    const float d = Distance(here, at);
    if (best && d >= bestDistance) continue;
    if (visibleOnly && !InSight(here, at)) continue;
    best = o;
    bestDistance = d;
  }
  return best;
}

GameObject* Autopilot::NearestTagged(Vec2 here, std::string_view tag) {
  GameObject* best = nullptr;
  float bestDistance = 0;
  for (GameObject* o : world().RootObjects()) {
    if (o->tag != tag || !Alive(*o)) continue;
    const float d = Distance(here, o->transform().position().xy());
    if (!best || d < bestDistance) {
      best = o;
      bestDistance = d;
    }
  }
  return best;
}

bool Autopilot::InSight(Vec2 from, Vec2 to) {
  const Vec2 toward = to - from;
  const float d = toward.Length();
  if (d < 1e-3f) return true;
  // A shell's width and spread either side of the centre line: a wall's edge stops shells too.
  constexpr float kShellLane = 0.3f;
  const Vec2 side = Vec2{-toward.y, toward.x} * (kShellLane / d);
  auto& physics = PhysicsWorld::Of(world());
  for (Vec2 start : {from, from + side, from - side})
    if (physics.Raycast(start, toward, d, wallBits_)) return false;
  return true;
}

void Autopilot::DriveTo(Vec2 point, Vec2 here, float) {
  const double now = world().clock().time();
  if (now >= nextPlan_ || Distance(point, pathGoal_) > 1.5f) {
    path_ = grid_ ? grid_->FindPath(here, point) : std::vector<Vec2>{};
    pathGoal_ = point;
    nextPlan_ = now + kReplanInterval;
  }
  while (!path_.empty() && Distance(here, path_.front()) < kWaypointReach) path_.erase(path_.begin());
  // Heads for the farthest point of the path it can drive to straight.
  Vec2 aim = point;
  if (!grid_ || !grid_->ClearRun(here, point)) {
    if (path_.empty()) {
      aim = point;  // no path known: straight on, and the stuck test turns it out of trouble
    } else {
      size_t far = 0;
      for (size_t k = 1; k < path_.size() && k < 16; ++k)
        if (grid_->ClearRun(here, path_[k])) far = k;
      aim = path_[far];
    }
  }
  const float off = Steer(aim - here);
  const bool drive = std::abs(off) < kTurnInPlace;
  wantsForward_ = drive;
  Press(turn_, drive ? 1 : 0, false);
}

void Autopilot::Fight(GameObject& enemy, Vec2 here) {
  const Vec2 at = enemy.transform().position().xy();
  const float d = Distance(here, at);
  const float off = Steer(at - here);
  float vertical = 0;
  if (d < tooClose) vertical = -1;
  else if (d > standOff && std::abs(off) < kTurnInPlace) vertical = 1;
  wantsForward_ = vertical > 0;
  Press(turn_, vertical, std::abs(off) <= aimTolerance);
}

float Autopilot::Steer(Vec2 direction) {
  const Vec2 up = transform().up().xy();
  const float cross = up.x * direction.y - up.y * direction.x;
  const float off = std::copysign(Angle(up, direction), cross);  // counter-clockwise positive
  // The pad's left turns counter-clockwise.
  turn_ = std::abs(off) <= kDeadBand ? 0.0f : (off > 0 ? -1.0f : 1.0f);
  return off;
}

// What the pad's buttons call when a finger presses or lets go of them.
void Autopilot::Press(float horizontal, float vertical, bool shoot) {
  if (horizontal < 0) pad_->Left();
  else if (horizontal > 0) pad_->Right();
  else pad_->ResetX();
  if (vertical > 0) pad_->Up();
  else if (vertical < 0) pad_->Down();
  else pad_->ResetY();
  if (shoot) pad_->Shoot();
  else pad_->StopShoot();
}

void Autopilot::ManageTurret(Vec2 here) {
  if (!tank_->isUsingAutoTurret) {
    pad_->UnStopDrop();
    return;
  }
  // A carried turret goes down in front of the base, or where the tank stands without one.
  GameObject* base = NearestTagged(here, Tags::Base);
  const bool there = !base || Distance(here, base->transform().position().xy() + BeforeBase(turretsPlanted_)) < 2.5f;
  if (there) {
    pad_->StopDrop();
    ++turretsPlanted_;
  }
}

bool Autopilot::Unstick(Vec2 here, float) {
  const double now = world().clock().time();
  if (now < escapeUntil_) {
    Press(escapeTurn_, -1, false);
    return true;
  }
  if (Distance(here, progressAt_) > 0.4f || pad_->Vertical <= 0) {
    progressAt_ = here;
    progressTime_ = now;
    return false;
  }
  if (now - progressTime_ < kStuckAfter) return false;
  // Pressed against something: back out turning, alternately one way and the other.
  escapeUntil_ = now + kEscapeFor;
  escapeTurn_ = -escapeTurn_;
  progressAt_ = here;
  progressTime_ = now;
  nextPlan_ = 0;
  return true;
}

}  // namespace zirh
