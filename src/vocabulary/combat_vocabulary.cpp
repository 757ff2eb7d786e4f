// The mapping tables of the combat vocabulary.
#include "vocabulary/combat_vocabulary.h"

#include <algorithm>


namespace zirh {

// Maps the shared strings and tank kinds to templates, forced bullets and list positions by exact,
// case-sensitive comparison. The functions keep no state, and each answers unknown input with a
// fixed fallback instead of failing.
bool Scenes::IsMap(std::string_view scene) { return std::find(Maps.begin(), Maps.end(), scene) != Maps.end(); }

TankSelection SelectTank(std::string_view s) {
  using namespace Selections;
  if (s == Balanced) return {Templates::TankBlue, std::nullopt};
  if (s == Spray) return {Templates::TankGreen, std::nullopt};
  if (s == Strong) return {Templates::TankRed, std::nullopt};
  if (s == Fast) return {Templates::TankWhite, std::nullopt};
  // Two spellings lead to the same template, the second being the template's own name.
  if (s == Advanced || s == AdvancedTemplate) return {Templates::TankOp, BulletKinds::Normal};
  if (s == Enemy) return {Templates::EnemyTank, BulletKinds::Normal};
  if (s == Ally) return {Templates::TankAlly, BulletKinds::Ally};
  if (s == DoubleShot) return {Templates::TankDShooter, BulletKinds::Penetrator};
  // An unknown selection gets the blue tank, with no bullet forced.
  return {Templates::TankBlue, std::nullopt};
}

std::string_view BotTemplateFor(Tank kind) {
  switch (kind) {
    case Tank::Blue: return Templates::BotBlue;
    case Tank::Green: return Templates::BotGreen;
    case Tank::Red: return Templates::BotRed;
    case Tank::White: return Templates::BotWhite;
    // Enemy, Boss, Op, DShooter and Ally end here, so callers must expect an empty name.
    default: return {};
  }
}

std::string_view ShotTemplateFor(std::string_view bulletKind) {
  if (bulletKind == BulletKinds::Ally) return Templates::AllyBullet;
  if (bulletKind == BulletKinds::Missile) return Templates::PlayerMissile;
  if (bulletKind == BulletKinds::Penetrator) return Templates::Penetrator;
  return Templates::PlayerBullet;
}

int DropKinds::TimeIndex(std::string_view dropKind) {
  // The position in All matches DefaultTimes: "War Plane" gives 2, whose default is 15.
  for (size_t i = 0; i < All.size(); ++i)
    if (All[i] == dropKind) return static_cast<int>(i);
  return -1;
}

}  // namespace zirh

