// The resolution of a shell's hit, by the tag of what it hit.
#include "combat/shell_hit.h"

#include "account/account_manager.h"
#include "account/player_record.h"
#include "ai/ally_tank.h"
#include "ai/ally_turret.h"
#include "ai/base.h"
#include "ai/enemy_tank.h"
#include "ai/enemy_turret.h"
#include "combat/combat_vocabulary.h"
#include "combat/projectile.h"
#include "match/game_manager.h"
#include "platform/net/room_service.h"
#include "player/player_controller.h"

namespace zirh {

namespace {
// Calls the unit's TakeDamage and reads its health right after, when the local copy has applied
// the damage; null when the object has no such unit.
template <class T> T* Damage(GameObject& victim, float damage, float& health) {
  T* unit = victim.GetComponent<T>();
  if (!unit) return nullptr;
  unit->TakeDamage(damage);
  health = unit->currentHealth;
  return unit;
}
}  // namespace

bool ShellHit::owned() const { return view && view->IsMine(); }

bool ShellHit::Resolve(World& world, GameObject& victim) const {
  const std::string& tag = victim.tag;
  if (tag == Tags::Player) return OnPlayer(world, victim);
  if (tag == Tags::EnemyTank) return OnEnemy(world, victim, false);
  if (tag == Tags::EnemyTurret) return OnEnemy(world, victim, true);
  if (tag == Tags::AllyTurret) return OnAlly(world, victim, true);
  if (tag == Tags::AllyTank) return OnAlly(world, victim, false);
  if (tag == Tags::Base && ownerTag != Tags::Player) return OnBase(world, victim);
  if (tag == Tags::Destructible && owned()) return OnDestructible(world, victim);
  // A player's shell on the base, a copy that did not fire on a destructible object, anything else.
  return false;
}

bool ShellHit::OnPlayer(World& world, GameObject& victim) const {
  auto* tank = victim.GetComponent<PlayerController>();
  if (!tank) return true;
  // Judged before the damage: the owned tank decides its death inside TakeDamage and the line
  // must name the killer first. The death camera's killer is set here once the tank carries one.
  if (tank->currentHealth - damage <= 0)
    ReportKill(world, kPlayer | kEnemyTurret | kEnemyTank | kSpaceShip, tank->PVName);
  tank->TakeDamage(damage);
  return true;
}

bool ShellHit::OnEnemy(World& world, GameObject& victim, bool turret) const {
  float health = 0;
  const bool found = turret ? Damage<EnemyTurret>(victim, damage, health) != nullptr
                            : Damage<EnemyTank>(victim, damage, health) != nullptr;
  if (!found || health > 0) return true;
  // A unit that is dead but not yet removed pays again: the health is what counts, not the death.
  const int moneyFactor = [&] {
    GameManager* gm = GameManager::Instance(world);
    return multiplyMoney && gm ? gm->moneyMultiplier : 1;
  }();
  const Reward turretRate{FV::destroyStuff, FV::turretDestroyMoney * moneyFactor, FV::turretDestroyScore,
                          FV::turretDestroyXp};
  const Reward tankRate{FV::destroyStuff, FV::tankDestroyMoney * moneyFactor, FV::tankDestroyScore, FV::tankDestroyXp};
  if (FiredByPlayer(world)) Pay(world, turret ? turretRate : tankRate);
  if (!owned()) return true;
  ReportKill(world, kAll, turret ? enemyTurret : enemyTank);
  // A bot's kills are paid to its player, whose machine owns the bot's shells, at the turret rate.
  if (FiredByBot(world)) Pay(world, turretRate);
  return true;
}

bool ShellHit::OnAlly(World& world, GameObject& victim, bool turret) const {
  float health = 0;
  AllyTank* tank = turret ? nullptr : Damage<AllyTank>(victim, damage, health);
  const bool found = turret ? Damage<AllyTurret>(victim, damage, health) != nullptr : tank != nullptr;
  if (!found || health > 0) return true;
  // Friendly fire costs the player the kill and its score, and pays nothing.
  if (FiredByPlayer(world)) Pay(world, {-1, 0, -(turret ? FV::turretDestroyScore : FV::tankDestroyScore), 0});
  if (!owned()) return true;
  ReportKill(world, kPlayer | kEnemyTurret | kEnemyTank | kSpaceShip, turret ? allyTurret : allyTank);
  // The bot leaves the ally count through its own death, not here.
  if (tank && tank->isBot) tank->myPlayer = {};
  return true;
}

bool ShellHit::OnBase(World& world, GameObject& victim) const {
  auto* base = victim.GetComponent<Base>();
  if (!base) return true;
  base->TakeDamage(damage);
  if (base->currentHealth <= 0 && owned()) ReportKill(world, baseKillers, base_);
  return true;
}

bool ShellHit::OnDestructible(World& world, GameObject& victim) const {
  RoomService& room = RoomService::Of(world);
  if (room.IsMasterClient()) {
    room.Destroy(&victim);
    return true;
  }
  // Scenery belongs to the room host, so only the host may remove it.
  if (auto* target = victim.GetComponent<NetworkView>())
    view->RPC(&Projectile::RPC_Destroy, RpcTarget::MasterClient, target->ViewID());
  else
    world.log().Error("destructible object '{}' has no NetworkView: the room host cannot be asked to remove it",
                      victim.name);
  return true;
}

void ShellHit::ReportKill(World& world, unsigned killers, const std::string& victimName) const {
  if (!createKillfeed) return;
  const std::string& nick = RoomService::Of(world).NickName();
  struct Row {
    Killers bit;
    std::string_view tag;
    const std::string& name;
    std::string_view icon;
  };
  const Row rows[] = {
      {kPlayer, Tags::Player, nick, Icons::PlayerBullet},
      {kEnemyTurret, Tags::EnemyTurret, enemyTurret, Icons::EnemyBullet},
      {kEnemyTank, Tags::EnemyTank, enemyTank, Icons::EnemyBullet},
      {kAllyTank, Tags::AllyTank, allyTank, Icons::AllyBullet},
      {kAllyTurret, Tags::AllyTurret, allyTurret, Icons::AllyBullet},
      {kSpaceShip, Tags::SpaceShip, nick, Icons::Drop},
  };
  for (const Row& row : rows)
    if ((killers & row.bit) && ownerTag == row.tag) {
      createKillfeed(row.name, std::string(row.icon), victimName);
      return;
    }
}

void ShellHit::Pay(World& world, const Reward& reward) const {
  AccountManager* account = AccountManager::Instance(world);
  if (!account) return;
  // Always run on the account manager, which outlives the shell removed right after the hit.
  account->UpdateVar(std::string(PlayerRecord::Kills), reward.kills);
  if (reward.money != 0) account->UpdateVar(std::string(PlayerRecord::Money), reward.money);
  account->UpdateVar(std::string(PlayerRecord::Score), reward.score);
  if (reward.xp != 0) account->UpdateVar(std::string(PlayerRecord::Xp), reward.xp);
}

bool ShellHit::FiredByPlayer(World& world) const {
  return ownerTag == Tags::Player && owned() && !RoomService::Of(world).offlineMode();
}

bool ShellHit::FiredByBot(World& world) const {
  if (ownerTag != Tags::AllyTank || !owner || RoomService::Of(world).offlineMode()) return false;
  auto* bot = owner->gameObject().GetComponent<AllyTank>();
  return bot && bot->isBot;
}

}  // namespace zirh
