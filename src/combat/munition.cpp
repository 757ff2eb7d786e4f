// The munitions' common data, lifetime and killfeed call.
#include "combat/munition.h"

#include "match/killfeed.h"
#include "platform/net/room_service.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/rigidbody_2d.h"
#include "vocabulary/combat_vocabulary.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

void Munition::Describe(TypeBuilder<Munition>& t) {
  t.Field("lifeTime", &Munition::lifeTime)
      .Field("damage", &Munition::damage)
      .Field("ownerTag", &Munition::ownerTag)
      .Rpc("RPC_CreateKillfeed", &Munition::RPC_CreateKillfeed);
}
ZIRH_REGISTER_COMPONENT(Munition, Component)

void Munition::OnCreate() {
  PV = Ref<NetworkView>(GetComponent<NetworkView>());
  rb = Ref<Rigidbody2D>(GetComponent<Rigidbody2D>());
  launchTime_ = world().clock().time();
  // Copies on the other machines learn from the spawn data what the firing machine's factory
  // sets again right after: the shooter, its tag and the damage.
  const Values data = PV ? PV->instantiationData : Values{};
  if (data.size() > 0 && ValueAs(data[0], shooterView) && shooterView != 0)
    if (NetworkView* shooter = RoomService::Of(world()).Find(shooterView)) owner = Ref<Transform>(&shooter->transform());
  if (data.size() > 1) ValueAs(data[1], ownerTag);
  if (data.size() > 2) ValueAs(data[2], damage);
  if (!FiredHere()) MakeIntangible();
}

void Munition::MakeIntangible() {
  for (Collider2D* collider : gameObject().GetComponentsInChildren<Collider2D>(true))
    if (!collider->isTrigger) {
      collider->isTrigger = true;
      hidesOnTouch_ = true;
    }
}

void Munition::OnTriggerEnter(Collider2D& other) {
  // What the firing machine's copy would have collided with: solid colliders, not the launcher.
  if (!hidesOnTouch_ || other.isTrigger || IsLauncher(other.gameObject())) return;
  Vanish();
}

bool Munition::IsLauncher(const GameObject& object) const {
  if (!owner || world().clock().time() - launchTime_ > kLauncherGrace) return false;
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (t == owner.get()) return true;
  return false;
}

bool Munition::FiredHere() const { return PV && PV->IsMine(); }

void Munition::Vanish() {
  // Hidden, not removed: the removal is the firing machine's, and it reaches every copy.
  gameObject().SetActive(false);
}

void Munition::OnFirstFrame() { StartSequence(LateDestroy(lifeTime)); }

Sequence Munition::LateDestroy(float time) {
  co_await Wait(time);
  if (AwaitingVerdict()) {
    const double until = world().clock().time() + kVerdictWait;
    std::function<bool()> answered = [this, until] { return !AwaitingVerdict() || world().clock().time() >= until; };
    co_await Until(answered);
  }
  if (removing_ || !PV || !PV->IsMine()) co_return;
  removing_ = true;
  RoomService::Of(world()).Destroy(&gameObject());
}

void Munition::SpawnExplosion(Vec3 at) {
  const std::string name = std::string(Templates::ExplosionPrefix) + std::to_string(world().random().Range(1, 4));
  RoomService::Of(world()).Instantiate(name, at, 0);
}

void Munition::CreateKillfeed(const std::string& name1, const std::string& icon, const std::string& name2) {
  if (PV) PV->RPC(&Munition::RPC_CreateKillfeed, RpcTarget::All, name1, icon, name2);
}

void Munition::RPC_CreateKillfeed(std::string name1, std::string icon, std::string name2) {
  Killfeed::Announce(world(), name1, icon, name2);
}

}  // namespace zirh
