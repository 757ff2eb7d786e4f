// The repair land's shared counter.
#include "ai/land.h"

#include <cmath>
#include <string>

#include "match/game_manager.h"
#include "platform/scene/world.h"
#include "platform/widgets/text.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void Land::Describe(TypeBuilder<Land>& t) {
  t.Field("effectCount", &Land::effectCount)
      .Field("effectCountText", &Land::effectCountText)
      .Rpc("RPC_DecreaseCount", &Land::RPC_DecreaseCount);
}
ZIRH_REGISTER_COMPONENT(Land, Component)

void Land::OnFirstFrame() {
  PV = Ref<NetworkView>(GetComponent<NetworkView>());
  DecreaseCount(0);  // subtracts nothing: every machine shows the number
  if (GameManager* gm = GameManager::Instance(world())) gm->repairLand = Ref<Land>(this);
}

void Land::DecreaseCount(float amount) {
  if (PV) PV->RPC(&Land::RPC_DecreaseCount, RpcTarget::All, amount);
  else RPC_DecreaseCount(amount);
}

void Land::RPC_DecreaseCount(float amount) {
  effectCount -= amount;
  // Toward zero: a counter just below 0 still shows "0".
  if (effectCountText) effectCountText->text = std::to_string(static_cast<long long>(std::trunc(effectCount)));
}

}  // namespace zirh
