// The resolution of a shell's hit, by the tag of what it hit.
#include "combat/shell_hit.h"

#include <nlohmann/json.hpp>

#include "account/account_manager.h"
#include "account/player_record.h"
#include "combat/damageable.h"
#include "combat/shell_munition.h"
#include "match/game_manager.h"
#include "platform/net/room_service.h"
#include "platform/scene/world.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

ShellHit::ShellHit(ShellMunition& munition) : ShellHit(munition, Rules{}) {}

ShellHit::ShellHit(ShellMunition& munition, Rules rules) : munition_(munition), world_(munition.world()), rules_(rules) {}

bool ShellHit::Resolve(GameObject& victim) const {
  // Another machine's copy leaves the hit to the firing machine's (see Munition::FiredHere).
  if (!munition_.FiredHere()) return false;
  const std::string& tag = victim.tag;
  if (tag == Tags::Player) return OnPlayer(victim);
  if (tag == Tags::EnemyTank || tag == Tags::EnemyTurret || tag == Tags::AllyTurret || tag == Tags::AllyTank)
    return OnUnit(victim);
  if (tag == Tags::Base && munition_.ownerTag != Tags::Player) return OnUnit(victim);
  if (tag == Tags::Destructible) return OnDestructible(victim);
  // A player's shell on the base, anything else.
  return false;
}

bool ShellHit::Damage(Damageable& unit, float damage) const {
  const float before = unit.currentHealth;
  unit.TakeDamageFrom(damage, munition_.shooterView);
  const bool killed = before > 0 && unit.currentHealth <= 0;
  if (killed && (unit.UnitTag() == Tags::AllyTank || unit.UnitTag() == Tags::AllyTurret))
    unit.KilledBy(munition_.owner.get());
  return killed;
}

bool ShellHit::Judge(GameObject& victim, float damage) const {
  Damageable* unit = Damageable::Of(victim);
  return unit && Damage(*unit, damage);
}

bool ShellHit::OnPlayer(GameObject& victim) const {
  Damageable* tank = Damageable::Of(victim);
  if (!tank) return true;
  // The allies' guns (a player's bot among them) fight beside the players: their shells burst
  // on a player's tank that stands in the way without hurting it.
  if (FiredByAlly()) return false;
  // The tank's own machine decides its death, and this copy's health may trail the owner's by a
  // heal or another machine's hit still on the way: a tank owned elsewhere names its killer itself
  // when it dies, from the shooter the damage call carries. Only an owned tank, or a shot of no
  // known shooter, is judged here; before the damage, since the owned tank decides its death
  // inside the damage call and the line must name the killer first.
  const auto* view = victim.GetComponent<NetworkView>();
  const bool judgedHere = !view || view->IsMine() || munition_.shooterView == 0;
  if (judgedHere && tank->currentHealth > 0 && tank->currentHealth - munition_.damage <= 0) {
    tank->KilledBy(munition_.owner.get());
    ReportKill(kPlayer | kEnemyTurret | kEnemyTank | kSpaceShip, std::string(tank->KillfeedName()));
  }
  tank->TakeDamageFrom(munition_.damage, munition_.shooterView);
  return true;
}

bool ShellHit::OnUnit(GameObject& victim) const {
  Damageable* unit = Damageable::Of(victim);
  if (!unit) return true;
  // This copy's health may trail the owner's by a heal or another machine's hit still on the way:
  // two players killing one unit at once would both be paid, or neither. The owner deals the
  // damage and judges, and the kill is settled here on its answer.
  const auto* view = victim.GetComponent<NetworkView>();
  if (view && !view->IsMine() && munition_.PV) {
    munition_.AskOwnerToJudge(view->ViewID());
    return true;
  }
  if (Damage(*unit, munition_.damage)) Settle(victim.tag);
  return true;
}

void ShellHit::Settle(const std::string& victimTag) const {
  if (victimTag == Tags::EnemyTank || victimTag == Tags::EnemyTurret) SettleEnemy(victimTag == Tags::EnemyTurret);
  else if (victimTag == Tags::AllyTank || victimTag == Tags::AllyTurret) SettleAlly(victimTag == Tags::AllyTurret);
  else if (victimTag == Tags::Base) ReportKill(rules_.baseKillers, munition_.base_);
}

void ShellHit::SettleEnemy(bool turret) const {
  const int moneyFactor = [&] {
    GameManager* gm = GameManager::Instance(world_);
    return rules_.multiplyMoney && gm ? gm->moneyMultiplier : 1;
  }();
  const Reward turretRate{FV::destroyStuff, FV::turretDestroyMoney * moneyFactor, FV::turretDestroyScore,
                          FV::turretDestroyXp};
  const Reward tankRate{FV::destroyStuff, FV::tankDestroyMoney * moneyFactor, FV::tankDestroyScore, FV::tankDestroyXp};
  if (FiredByPlayer()) Pay(turret ? turretRate : tankRate);
  ReportKill(kAll, turret ? munition_.enemyTurret : munition_.enemyTank);
  // A bot's kills are paid to its player, whose machine owns the bot's shells, at the turret rate.
  if (FiredByBot()) Pay(turretRate);
}

void ShellHit::SettleAlly(bool turret) const {
  // Friendly fire costs the player the kill and its score, and pays nothing.
  if (FiredByPlayer()) Pay({-1, 0, -(turret ? FV::turretDestroyScore : FV::tankDestroyScore), 0});
  ReportKill(kPlayer | kEnemyTurret | kEnemyTank | kSpaceShip, turret ? munition_.allyTurret : munition_.allyTank);
}

bool ShellHit::OnDestructible(GameObject& victim) const {
  RoomService& room = RoomService::Of(world_);
  if (room.IsMasterClient()) {
    room.Destroy(&victim);
    return true;
  }
  // Scenery belongs to the room host, so only the host may remove it.
  if (auto* target = victim.GetComponent<NetworkView>())
    munition_.PV->RPC(&ShellMunition::RPC_Destroy, RpcTarget::MasterClient, target->ViewID());
  else
    world_.log().Error("destructible object '{}' has no NetworkView: the room host cannot be asked to remove it",
                       victim.name);
  return true;
}

std::optional<ShellHit::Killer> ShellHit::KillerOf(unsigned killers, std::string_view ownerTag,
                                                   const std::string& nick, const ShellMunition* munition) {
  auto name = [munition](std::string ShellMunition::*field, std::string_view fallback) {
    return munition ? munition->*field : std::string(fallback);
  };
  const std::string enemyTurret = name(&ShellMunition::enemyTurret, UnitNames::EnemyTurret);
  const std::string enemyTank = name(&ShellMunition::enemyTank, UnitNames::EnemyTank);
  const std::string allyTank = name(&ShellMunition::allyTank, UnitNames::AllyTank);
  const std::string allyTurret = name(&ShellMunition::allyTurret, UnitNames::AllyTurret);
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
    if ((killers & row.bit) && ownerTag == row.tag) return Killer{row.name, std::string(row.icon)};
  return std::nullopt;
}

void ShellHit::ReportKill(unsigned killers, const std::string& victimName) const {
  if (auto killer = KillerOf(killers, munition_.ownerTag, RoomService::Of(world_).NickName(), &munition_))
    munition_.CreateKillfeed(killer->name, killer->icon, victimName);
}

void ShellHit::Pay(const Reward& reward) const {
  world_.Trace({{"event", "reward"}, {"kills", reward.kills}, {"money", reward.money}, {"score", reward.score},
                {"xp", reward.xp}});
  AccountManager* account = AccountManager::Instance(world_);
  if (!account) return;
  // Always run on the account manager, which outlives the shell removed right after the hit.
  account->UpdateVar(std::string(PlayerRecord::Kills), reward.kills);
  if (reward.money != 0) account->UpdateVar(std::string(PlayerRecord::Money), reward.money);
  account->UpdateVar(std::string(PlayerRecord::Score), reward.score);
  if (reward.xp != 0) account->UpdateVar(std::string(PlayerRecord::Xp), reward.xp);
}

bool ShellHit::FiredByPlayer() const {
  return munition_.ownerTag == Tags::Player && !RoomService::Of(world_).offlineMode();
}

bool ShellHit::FiredByAlly() const { return munition_.ownerTag == Tags::AllyTank || munition_.ownerTag == Tags::AllyTurret; }

bool ShellHit::FiredByBot() const {
  if (munition_.ownerTag != Tags::AllyTank || !munition_.owner || RoomService::Of(world_).offlineMode()) return false;
  const Damageable* bot = Damageable::Of(munition_.owner->gameObject(), Tags::AllyTank);
  return bot && bot->IsBot();
}

}  // namespace zirh
