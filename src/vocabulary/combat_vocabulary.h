// The strings every machine in a room must share (tags, layers, scenes, templates, kinds,
// selection names, display names, icons, drops, sounds) and the tables that map between them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <cstdint>

namespace zirh {

namespace Tags {
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view EnemyTank = "Enemy/Tank";
inline constexpr std::string_view EnemyTurret = "Enemy/Turret";
inline constexpr std::string_view AllyTank = "Ally/Tank";
inline constexpr std::string_view AllyTurret = "Ally/Turret";
inline constexpr std::string_view Base = "Base";
inline constexpr std::string_view Destructible = "Destructible";
inline constexpr std::string_view SpaceShip = "Drop/Space-Ship";
inline constexpr std::string_view Drop = "Drop";
inline constexpr std::string_view Bush = "Bush";
inline constexpr std::string_view EnemyMine = "Enemy/Mine";
inline constexpr std::string_view Health = "Health";
inline constexpr std::string_view RepairLand = "Land/Repair";
}  // namespace Tags

// The only layer the game names: the graphics setting shows or hides it.
inline constexpr std::string_view kDetailsLayer = "Details";

namespace Scenes {
inline constexpr std::string_view Loading = "Loading";
inline constexpr std::string_view Menu = "SampleScene";
inline constexpr std::string_view GameResults = "GameResults";
inline constexpr std::string_view War = "War";
inline constexpr std::string_view BigWar = "BigWar";
inline constexpr std::string_view Defend = "Defend";
inline constexpr std::string_view DefendBase = "DefendBase";
inline constexpr std::string_view Boss = "Boss";
inline constexpr std::string_view BaseDefense = "BaseDefense";
inline constexpr std::string_view Bushes = "Bushes";
inline constexpr std::string_view SeaCastle = "SeaCastle";
inline constexpr std::string_view Conqueror = "Conqueror";
// Loading any of these starts a match.
inline constexpr std::array<std::string_view, 9> Maps = {War, BigWar, Defend, DefendBase, Boss,
                                                         BaseDefense, Bushes, SeaCastle, Conqueror};
bool IsMap(std::string_view scene);
}  // namespace Scenes

namespace Templates {
inline constexpr std::string_view PlayerManager = "PlayerManager";
inline constexpr std::string_view TankBlue = "Tank-Blue";
inline constexpr std::string_view TankGreen = "Tank-Green";
inline constexpr std::string_view TankRed = "Tank-Red";
inline constexpr std::string_view TankWhite = "Tank-White";
inline constexpr std::string_view TankOp = "Tank-Op";
inline constexpr std::string_view TankAlly = "Tank-Ally";
inline constexpr std::string_view TankDShooter = "Tank-DShooter";
inline constexpr std::string_view EnemyTank = "Enemy-Tank";
inline constexpr std::string_view BotBlue = "Ally-Bot-Blue";
inline constexpr std::string_view BotGreen = "Ally-Bot-Green";
inline constexpr std::string_view BotRed = "Ally-Bot-Red";
inline constexpr std::string_view BotWhite = "Ally-Bot-White";
inline constexpr std::string_view PlayerBullet = "PlayerBullet";
inline constexpr std::string_view AllyBullet = "AllyBullet";
inline constexpr std::string_view EnemyBullet = "EnemyBullet";
inline constexpr std::string_view EnemyBossBullet = "EnemyBossBullet";
inline constexpr std::string_view AllyRocket = "AllyRocket";
inline constexpr std::string_view PlayerMissile = "PlayerMissile";
inline constexpr std::string_view Missile = "Missile";
inline constexpr std::string_view Penetrator = "Penetrator";
inline constexpr std::string_view AtomBomb = "AtomBomb";
inline constexpr std::string_view SpaceShip = "Space-Ship";
inline constexpr std::string_view WarPlane = "War-Plane";
inline constexpr std::string_view AutoTurret = "Auto-Turret";
inline constexpr std::string_view DropTextMissile = "DropTextMissile";
inline constexpr std::string_view DropTextPenetrator = "DropTextPenetrator";
inline constexpr std::string_view ExplosionPrefix = "Explosion";  // followed by 1, 2 or 3
inline constexpr std::string_view ExplosionSmall = "ExplosionS";
inline constexpr std::string_view ExplosionMark = "ExplosionMark";
inline constexpr std::string_view ExplosionMarkSmall = "ExplosionMarkS";
inline constexpr std::string_view TurretBarricade = "TurretBarricade";
inline constexpr std::string_view TurretHull1 = "TurretHull1";
inline constexpr std::string_view TurretHull2 = "TurretHull2";
inline constexpr std::string_view Health = "Health";
inline constexpr std::string_view Mine = "Mine";
inline constexpr std::string_view SummonedEnemy = "Lvl 1 Enemy";
inline constexpr std::string_view SmallTracks = "SmallTracks";
inline constexpr std::string_view LargeTracks = "LargeTracks";
inline constexpr std::string_view Killfeed = "Killfeed";
inline constexpr std::string_view EmotePrefix = "Emote";  // followed by the emote's name
inline constexpr std::string_view GameResultsScreen = "GameResultsScreen";
inline constexpr std::string_view LoadingScreen = "LoadingScreen";
// The persistent root the menu creates, with the managers a match needs.
inline constexpr std::string_view PersistentRoot = "DontDestroy";
}  // namespace Templates

template <class E> struct EnumNames;

// The player's tank kind, a setting of each tank template.
enum class Tank : int32_t { Blue = 0, Green, Red, White, Enemy, Boss, Op, DShooter, Ally };
template <> struct EnumNames<Tank> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"Blue", "Green", "Red", "White", "Enemy", "Boss", "Op", "DShooter", "Ally"};
};

// The vehicle kind of a drop.
enum class VehicleKind : int32_t { SpaceShip = 0, WarPlane = 1 };
template <> struct EnumNames<VehicleKind> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"SpaceShip", "WarPlane"};
};

// The bullet kind that AI units fire; each AI class names it BulletType.
enum class AiBulletType : int32_t { Player = 0, Ally, Enemy, Missile, Penetrator, Boss };
template <> struct EnumNames<AiBulletType> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"Player", "Ally", "Enemy", "Missile", "Penetrator", "Boss"};
};

namespace BulletKinds {
inline constexpr std::string_view Normal = "Normal Mermi";
inline constexpr std::string_view Ally = "Müttefik Mermisi";
inline constexpr std::string_view Missile = "Füze Mermi";
inline constexpr std::string_view Penetrator = "Delici Mermi";
}  // namespace BulletKinds

namespace Selections {
inline constexpr std::string_view Balanced = "<color=#429fde>Dengeli Tank</color>";
inline constexpr std::string_view Spray = "<color=#2ecc70>Taramalı Tank</color>";
inline constexpr std::string_view Strong = "<color=#e74d3c>Güçlü Tank</color>";
inline constexpr std::string_view Fast = "<color=#f4e2b5>Hızlı Tank</color>";
inline constexpr std::string_view Advanced = "Gelişmiş Tank";
inline constexpr std::string_view AdvancedTemplate = "Tank-Op";
inline constexpr std::string_view Enemy = "Enemy-Tank";
inline constexpr std::string_view Ally = "<color=#37D052>Müttefik Tank</color>";
inline constexpr std::string_view DoubleShot = "<color=#429fde>Çift Atış</color>";
// The enemy side's spawn positions are used for this selection only.
inline constexpr std::string_view EnemySide = "Düşman Tankı";
}  // namespace Selections

struct TankSelection {
  std::string_view templateName;
  std::optional<std::string_view> forcedBullet;
};
// The template of a selection name (tested in table order) and the bullet kind it forces.
TankSelection SelectTank(std::string_view selectionName);

// The bot that accompanies a tank of the kind, or empty for kinds without one.
std::string_view BotTemplateFor(Tank kind);

// The shot a player's bullet kind fires: a shell, a homing missile or a piercing shell.
std::string_view ShotTemplateFor(std::string_view bulletKind);

namespace UnitNames {
inline constexpr std::string_view EnemyTank = "<color=#e74c3c>Düşman Tankı</color>";
inline constexpr std::string_view EnemyTurret = "<color=#e74c3c>Düşman Taret</color>";
inline constexpr std::string_view AllyTank = "<color=#3ce75a>Müttefik Tank</color>";
inline constexpr std::string_view AllyTurret = "<color=#3ce75a>Müttefik Taret</color>";
inline constexpr std::string_view Base = "<b>Müttefik Üssü</b>";
// The nametag of the ally tank kind.
inline constexpr std::string_view AllyTankNametag = "Müttefik Tank";
}  // namespace UnitNames

namespace Icons {
inline constexpr std::string_view PlayerBullet = "Player Bullet";
inline constexpr std::string_view EnemyBullet = "Enemy Bullet";
inline constexpr std::string_view AllyBullet = "Ally Bullet";
inline constexpr std::string_view Drop = "Drop";
inline constexpr std::string_view Mine = "Mine";
inline constexpr std::string_view Rocket = "Rocket";
}  // namespace Icons

namespace DropKinds {
inline constexpr std::string_view SpaceShip = "Space Ship";
inline constexpr std::string_view Missile = "Missile";
inline constexpr std::string_view WarPlane = "War Plane";
inline constexpr std::string_view AutoTurret = "Auto Turret";
inline constexpr std::string_view Penetrator = "Penetrator";
inline constexpr std::array<std::string_view, 5> All = {SpaceShip, Missile, WarPlane, AutoTurret, Penetrator};
inline constexpr std::array<float, 5> DefaultTimes = {20, 30, 15, 20, 25};
// The fixed index of a drop kind into a tank's list of drop times; -1 for an unknown kind.
int TimeIndex(std::string_view dropKind);
}  // namespace DropKinds

namespace BushStates {
inline constexpr std::string_view InBush = "InBush";
inline constexpr std::string_view LeftBush = "LeftBush";
}  // namespace BushStates

namespace Sounds {
inline constexpr std::string_view Shoot = "Shoot";
inline constexpr std::string_view PowerUp = "PowerUp";
inline constexpr std::string_view Pickup = "Pickup";
inline constexpr std::string_view Field = "Field";
inline constexpr std::string_view Notification = "Notification";
}  // namespace Sounds

// The static tuning values of combat, fixed for the whole run.
struct FV {
  static constexpr float healthMultiplier = 0.5f;
  static constexpr float healAmount = 1;
  static constexpr int tankDestroyMoney = 8;
  static constexpr int tankDestroyXp = 15;
  static constexpr int tankDestroyScore = 2;
  static constexpr int turretDestroyMoney = 5;
  static constexpr int turretDestroyXp = 9;
  static constexpr int turretDestroyScore = 1;
  static constexpr int destroyStuff = 1;
};

}  // namespace zirh
