// ShellHit: how a shell's hit on an object is resolved: the damage by victim kind, the kill
// credit paid into the player record, the killfeed line and the removal of destructible objects.
// The shell and the piercing shell share it; what differs between them is in its rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zirh {

class Damageable;
class GameObject;
class ShellMunition;
class World;

class ShellHit {
 public:
  // The owner tags a killfeed line may name as the killer, as bits.
  enum Killers : unsigned {
    kPlayer = 1u << 0,
    kEnemyTurret = 1u << 1,
    kEnemyTank = 1u << 2,
    kAllyTank = 1u << 3,
    kAllyTurret = 1u << 4,
    kSpaceShip = 1u << 5,
    kAll = (1u << 6) - 1,
  };
  struct Rules {
    // The shell multiplies kill money by the match's money factor; the piercing shell does not.
    bool multiplyMoney = true;
    // Who may be named for destroying the ally base.
    unsigned baseKillers = kEnemyTurret | kEnemyTank;
  };

  // Reads what the munition knows at the moment of the hit.
  explicit ShellHit(ShellMunition& munition);
  ShellHit(ShellMunition& munition, Rules rules);

  // Damages the object by its tag and settles the kill; false when the hit counts as a miss. Only
  // the firing machine's copy resolves a hit: on any other copy this does nothing and is a miss.
  bool Resolve(GameObject& victim) const;

  // On the victim's own machine, for a hit another machine's munition dealt: damages the unit by
  // the munition's shooter and tells whether this hit killed it, as the owner's copy decides.
  bool Judge(GameObject& victim, float damage) const;
  // On the firing machine, once the owner has judged that this munition killed a unit of the tag:
  // the reward and the killfeed line.
  void Settle(const std::string& victimTag) const;

  // The killfeed's killer for a munition whose shooter carries the tag, when that tag is one of the
  // allowed killers: the player's nick for a player's or a space ship's shot, else the shooter
  // kind's name as the munition gives it (the default names without one).
  struct Killer {
    std::string name;
    std::string icon;
  };
  static std::optional<Killer> KillerOf(unsigned killers, std::string_view ownerTag, const std::string& nick,
                                        const ShellMunition* munition);

 private:
  struct Reward {
    int kills, money, score, xp;
  };

  bool OnPlayer(GameObject& victim) const;
  // An enemy, an ally or the base: judged here when this machine owns it, else by its owner.
  bool OnUnit(GameObject& victim) const;
  bool OnDestructible(GameObject& victim) const;
  void SettleEnemy(bool turret) const;
  void SettleAlly(bool turret) const;
  // Calls the unit's TakeDamage and reads its health right after, on the owner's copy that has
  // applied the damage inside the call. True when this hit brought it to 0; a unit already dead
  // but not yet removed is not killed again. An ally is told its killer.
  bool Damage(Damageable& unit, float damage) const;
  // The killfeed line when the owner tag is one of the allowed killers; other tags send nothing.
  void ReportKill(unsigned killers, const std::string& victimName) const;
  // Adds the reward to the record of the account signed in here, online only.
  void Pay(const Reward& reward) const;
  bool FiredByPlayer() const;
  // By an ally tank or turret, bots included.
  bool FiredByAlly() const;
  bool FiredByBot() const;

  ShellMunition& munition_;
  World& world_;
  Rules rules_;
};

}  // namespace zirh
