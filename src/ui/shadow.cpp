// The shadow follower.
#include "ui/shadow.h"

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

void Shadow::Describe(TypeBuilder<Shadow>&) {}
ZIRH_REGISTER_COMPONENT(Shadow, Component)

void Shadow::OnFirstFrame() {
  self = Ref<Transform>(&transform());
  offset = transform().localPosition();
  if (Transform* parent = transform().parent()) myParent = Ref<Transform>(parent->parent());
}

void Shadow::LateUpdate() {
  if (!myParent) return;
  const Vec3 unit = myParent->position();
  transform().SetPositionAndRotation({unit.x + offset.x, unit.y + offset.y, unit.z + offset.z}, myParent->rotation());
}

}  // namespace zirh
