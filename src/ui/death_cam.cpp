// The death camera.
#include "ui/death_cam.h"

#include <algorithm>

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

void DeathCam::Describe(TypeBuilder<DeathCam>& t) { t.Field("killer", &DeathCam::killer); }
ZIRH_REGISTER_COMPONENT(DeathCam, Component)

void DeathCam::OnCreate() {
  // The camera starts as a child of the tank, which may detach it before the first frame.
  Transform* parent = transform().parent();
  if (!parent) return;
  for (auto& c : parent->gameObject().components())
    if (c->Type().name == "PlayerController") player = Ref<Component>(c.get());
  PV = Ref<NetworkView>(parent->gameObject().GetComponent<NetworkView>());
}

void DeathCam::OnFirstFrame() {
  owned_ = PV && PV->IsMine();
  // Other players' copies of a tank have no death camera.
  if (PV && !owned_) world().Destroy(&gameObject());
}

void DeathCam::Update() {
  if (player || !killer || !owned_) return;
  const float t = std::min(world().clock().deltaTime() * 10.0f, 1.0f);
  const Vec3 at = transform().position();
  const Vec3 to = killer->position();
  transform().SetPosition({at.x + (to.x - at.x) * t, at.y + (to.y - at.y) * t, at.z});
}

}  // namespace zirh
