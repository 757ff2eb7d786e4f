// ShellHit: how a shell's hit on an object is resolved: the damage by victim kind, the kill
// credit paid into the player record, the killfeed line and the removal of destructible objects.
// The shell and the piercing shell share it; what differs between them is in its settings.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zirh {

class GameObject;
class NetworkView;
class Transform;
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
  using KillfeedSender = std::function<void(const std::string& name1, const std::string& icon, const std::string& name2)>;

  // What the munition knows. A copy that did not fire keeps the template's damage and no owner.
  float damage = 0;
  Transform* owner = nullptr;
  std::string ownerTag;
  NetworkView* view = nullptr;  // the munition's own view: owned flag and the call to the room host
  std::string enemyTank, enemyTurret, allyTank, allyTurret, base_;
  KillfeedSender createKillfeed;
  // The shell multiplies kill money by the match's money factor; the piercing shell does not.
  bool multiplyMoney = true;
  // Who may be named for destroying the ally base.
  unsigned baseKillers = kEnemyTurret | kEnemyTank;

  // Damages the object by its tag and settles the kill; false when the hit counts as a miss.
  bool Resolve(World& world, GameObject& victim) const;

 private:
  struct Reward {
    int kills, money, score, xp;
  };

  bool owned() const;
  bool OnPlayer(World& world, GameObject& victim) const;
  bool OnEnemy(World& world, GameObject& victim, bool turret) const;
  bool OnAlly(World& world, GameObject& victim, bool turret) const;
  bool OnBase(World& world, GameObject& victim) const;
  bool OnDestructible(World& world, GameObject& victim) const;
  // The killfeed line when the owner tag is one of the allowed killers; other tags send nothing.
  void ReportKill(World& world, unsigned killers, const std::string& victimName) const;
  // Adds the reward to the record of the account signed in here, online only.
  void Pay(World& world, const Reward& reward) const;
  bool FiredByPlayer(World& world) const;
  bool FiredByBot(World& world) const;
};

}  // namespace zirh
