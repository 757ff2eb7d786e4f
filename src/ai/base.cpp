// The ally base's health and damage.
#include "ai/base.h"

#include "combat/health_bar.h"
#include "match/game_manager.h"
#include "platform/net/room_service.h"
#include "platform/scene/type_builder.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

void Base::Describe(TypeBuilder<Base>& t) {
  t.Field("healthBar", &Base::healthBar)
      .Field("maxHealth", &Base::maxHealth)
      .Rpc("RPC_TakeDamage", &Base::RPC_TakeDamage);
}
ZIRH_REGISTER_COMPONENT(Base, Component)

void Base::OnCreate() {
  PV = Ref<NetworkView>(GetComponent<NetworkView>());
  if (GameManager* gm = GameManager::Instance(world())) gm->allyBase = Ref<Base>(this);
}

void Base::OnFirstFrame() {
  currentHealth = maxHealth;
  if (healthBar) healthBar->SetMaxHealth(maxHealth);
}

std::string_view Base::UnitTag() const { return Tags::Base; }

// Every hit counts, also below 0: each one on the owner runs the death again, which is harmless.
void Base::RPC_TakeDamage(float damage) {
  if (ApplyEveryDamage(damage)) Die();
}

void Base::Die() {
  Fall();
  RoomService::Of(world()).Destroy(&gameObject());
}

// The owner tells its match controller at its death, every other copy when the owner's removal
// reaches it: a base whose health is gone has fallen, one removed with its scene has not.
void Base::OnDestroy() {
  if (currentHealth <= 0) Fall();
}

void Base::Fall() {
  if (fallen_) return;
  fallen_ = true;
  if (GameManager* gm = GameManager::Instance(world()); gm && (gm->allyBase == this || !gm->allyBase)) gm->BaseFell();
}

}  // namespace zirh
