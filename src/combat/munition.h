// Munition: what every munition the munition factory launches carries (its view and body, its
// lifetime, its damage and who fired it), its removal after its lifetime, and its killfeed call.
#pragma once

#include <string>

#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Collider2D;
class Rigidbody2D;
class World;

class Munition : public Component {
  ZIRH_COMPONENT(Munition)
 public:
  Ref<NetworkView> PV;
  Ref<Rigidbody2D> rb;
  float lifeTime = 5;
  // Set by the factory on the firing machine; the other machines' copies read it from the spawn
  // data, as they read the shooter and its tag.
  float damage = 0;
  // The unit that fired: on every machine, from the spawn data.
  Ref<Transform> owner;
  std::string ownerTag;
  // The network view id of the unit that fired, 0 for none: told to the victim's machine with the
  // damage, so that its death camera turns to the exact shooter.
  int shooterView = 0;

  // Seconds after the launch in which the munition passes over the unit that fired it: a muzzle
  // inside a tank's collider, or a missile the tank drives into, must not hit its own tank.
  static constexpr double kLauncherGrace = 0.5;
  // The object (or a part of it) is the unit that fired this munition, within the grace.
  bool IsLauncher(const GameObject& object) const;

  // This machine fired the munition. Only the firing machine's copy deals damage, names kills and
  // pays for them: the copies elsewhere trail it by the network's delay, and if each dealt its hit
  // too, a room of N machines would hit a unit up to N times.
  bool FiredHere() const;
  // What another machine's copy does when it touches something: it vanishes here and leaves the
  // hit to the firing machine's copy, whose explosion every machine is shown.
  void Vanish();

  // Spawns one of the three large explosions, drawn at random, over the room service.
  void SpawnExplosion(Vec3 at);

  // Sends "RPC_CreateKillfeed" with the killer, the icon and the victim to all.
  virtual void CreateKillfeed(const std::string& name1, const std::string& icon, const std::string& name2);
  // Waits time seconds of game time, then removes the munition on every machine when this
  // machine owns it; a munition still waiting for another machine's answer on a hit it dealt
  // stays, hidden, until the answer comes or kVerdictWait has passed.
  Sequence LateDestroy(float time);
  static constexpr double kVerdictWait = 3;
  void RPC_CreateKillfeed(std::string name1, std::string icon, std::string name2);

 protected:
  void OnCreate() override;
  // Another machine's copy of a shell or rocket hides when it first overlaps a solid collider.
  void OnTriggerEnter(Collider2D& other) override;
  // The lifetime starts with the first frame.
  void OnFirstFrame() override;

  // A hit this copy dealt is still being judged on the victim's machine.
  virtual bool AwaitingVerdict() const { return false; }

  double launchTime_ = 0;  // game time of the spawn

 private:
  // On another machine's copy: its solid colliders become triggers. The copy is a kinematic body
  // moved by its owner's updates, and a solid one would shove the units it overlaps before it
  // hides; as a trigger it still notices them and hides as before.
  void MakeIntangible();
  bool hidesOnTouch_ = false;  // this copy had solid colliders: it hides on its first touch
  bool removing_ = false;  // a removal went out: the lifetime's and the hit's must not both send one
};

}  // namespace zirh
