// Damageable: what every unit with health offers to the munitions that hit it and to whatever
// repairs it: its health, the damage and heal calls, and the owner's one decision of its death.
// DamageableUnit writes the sending side once for every unit class.
#pragma once

#include <string_view>

#include "platform/net/network_view.h"
#include "platform/scene/component.h"

namespace zirh {

class HealthBar;

class Damageable {
 public:
  Ref<HealthBar> healthBar;
  float maxHealth = 0;
  float currentHealth = 0;

  // The unit a munition damages on the object: the first one whose unit tag is the object's tag.
  // A unit on an object of another tag is not hit as its kind (a player's tank on the enemy
  // side, tagged "Enemy/Tank", is no enemy tank). Null when there is none.
  static Damageable* Of(const GameObject& object);
  // The first unit with that unit tag on the object, whatever the object's own tag.
  static Damageable* Of(const GameObject& object, std::string_view tag);

  // Sends "RPC_TakeDamage" to every copy. A call to all runs on this machine's copy inside the
  // call, so currentHealth includes the hit when this returns: munitions judge kills by it.
  virtual void TakeDamage(float damage) = 0;
  // The same for a munition's hit, with the network view id of the unit that fired it (0 for
  // none). A unit that turns to its killer sends it along with the damage; the others drop it.
  virtual void TakeDamageFrom(float damage, int /*shooterView*/) { TakeDamage(damage); }
  // Sends "RPC_Heal" to every copy; a unit that is never repaired ignores it.
  virtual void Heal(float) {}
  // The tag of the objects this kind of unit stands on, under which munitions hit it.
  virtual std::string_view UnitTag() const = 0;
  // The killfeed's name for this unit as a victim when it carries one of its own (the player's
  // tank: its nametag); munitions name the other kinds themselves.
  virtual std::string_view KillfeedName() const { return {}; }
  // Enemy units hold their fire at a hidden unit (the player's tank in a bush).
  virtual bool IsHidden() const { return false; }
  // A boss unit, which rockets and atom bombs leave unharmed.
  virtual bool IsBoss() const { return false; }
  // A player's bot, whose kills are paid to its player.
  virtual bool IsBot() const { return false; }
  // Told with the munition's owner on the machine that judged the killing hit, the victim's
  // owner's as a rule; a player's tank owned elsewhere also from the shooter that came with the
  // damage.
  virtual void KilledBy(Transform* /*killer*/) {}

 protected:
  explicit Damageable(float maxHealth) : maxHealth(maxHealth) {}
  ~Damageable() = default;

  // This machine holds the owner's copy, which alone decides the unit's death and clamps heals.
  virtual bool OwnedHere() const = 0;
  // The receiver side of "RPC_TakeDamage" on this copy: lowers the health and the bar. True when
  // this owned copy has just died and must run its death handling; an owned copy already at or
  // below 0 ignores the call, so the owner decides death once. Other copies keep subtracting.
  bool ApplyDamage(float damage);
  // The same without the owner's guard: every hit on the owner at or below 0 is a death again.
  bool ApplyEveryDamage(float damage);
  // The receiver side of "RPC_Heal"; only the owned copy clamps its health to the maximum.
  void ApplyHeal(float heal);
};

// The sending side and the ownership of a unit class with a network view `PV` and the handler
// `RPC_TakeDamage`. The class declares the handler itself, so its wire name stays its own.
template <class Unit> class DamageableUnit : public Damageable {
 public:
  void TakeDamage(float damage) override { TakeDamageFrom(damage, 0); }
  // A handler `RPC_TakeDamage(float damage, int shooterView)` gets the shooter too.
  void TakeDamageFrom(float damage, int shooterView) override {
    Unit& unit = static_cast<Unit&>(*this);
    constexpr bool namesShooter = requires(Unit& u) { u.RPC_TakeDamage(0.0f, 0); };
    // A unit made without a view (not spawned over the room service) has only this copy to tell.
    if constexpr (namesShooter) {
      if (unit.PV) unit.PV->RPC(&Unit::RPC_TakeDamage, RpcTarget::All, damage, shooterView);
      else unit.RPC_TakeDamage(damage, shooterView);
    } else {
      if (unit.PV) unit.PV->RPC(&Unit::RPC_TakeDamage, RpcTarget::All, damage);
      else unit.RPC_TakeDamage(damage);
    }
  }

 protected:
  using Damageable::Damageable;

  bool OwnedHere() const final {
    const Unit& unit = static_cast<const Unit&>(*this);
    return unit.PV && unit.PV->IsMine();
  }
};

}  // namespace zirh
