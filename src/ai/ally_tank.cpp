// The ally tank's data.
#include "ai/ally_tank.h"

namespace zirh {

void AllyTank::Describe(TypeBuilder<AllyTank>& t) {
  t.Field("isBot", &AllyTank::isBot).Field("defaultBullet", &AllyTank::defaultBullet).Field("maxHealth", &AllyTank::maxHealth);
}
ZIRH_REGISTER_COMPONENT(AllyTank, Shooter)

void AllyTank::OnCreate() { PV = Ref<NetworkView>(GetComponent<NetworkView>()); }

}  // namespace zirh
