// ShellMunition: what the shell and the piercing shell share on top of a munition: the hit flag,
// the names a killfeed line gives each kind of victim, the hits on units owned by another machine,
// which that machine judges, and the room host's removal of the destructible scenery they hit.
#pragma once

#include <string>
#include <vector>

#include "combat/munition.h"
#include "combat/shell_hit.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

class ShellMunition : public Munition {
  ZIRH_COMPONENT(ShellMunition)
 public:
  // Set on a hit; cleared when the hit counts as a miss.
  bool hit = false;
  std::string enemyTank{UnitNames::EnemyTank};
  std::string enemyTurret{UnitNames::EnemyTurret};
  std::string allyTank{UnitNames::AllyTank};
  std::string allyTurret{UnitNames::AllyTurret};
  std::string base_{UnitNames::Base};

  // The kill rules of this kind of munition.
  virtual ShellHit::Rules HitRules() const { return {}; }

  // Sent by the firing machine's copy to every copy when it hits a unit another machine owns: the
  // owner's copy of the unit alone knows its true health, so that machine's copy of the munition
  // deals the damage and answers with RPC_Judged whether this hit killed.
  void AskOwnerToJudge(int victimView);
  void RPC_Hit(int victimView, float damage);
  // The owner's answer; the firing machine's copy settles the kill (pay, killfeed line) on it.
  void RPC_Judged(int victimView, std::string victimTag, bool killed);
  // On the firing machine, for a unit of the tag this munition killed: its reward and killfeed
  // line. A blast names its kills its own way.
  virtual void SettleKill(const std::string& victimTag) { ShellHit(*this, HitRules()).Settle(victimTag); }
  // After the hit that ends the munition: hidden at once, removed on every machine once every
  // hit it asked to be judged is answered.
  void RemoveAfterHit();

  // Sent to the room host by a machine that is not the host: removes the destructible object of
  // that view id.
  void RPC_Destroy(int id);

 protected:
  bool AwaitingVerdict() const override { return !awaiting_.empty(); }

 private:
  std::vector<int> awaiting_;  // the victims' view ids of the hits not yet judged
};

}  // namespace zirh
