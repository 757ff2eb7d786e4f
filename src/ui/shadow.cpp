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

// Its own transform, the one it sits under (its world pose turns the shadow's into a local one)
// and the unit's.
void Shadow::Prefetch(FrameHook) const {
  const Transform& own = transform();
  own.Prefetch();
  if (const Transform* holder = own.parent()) holder->Prefetch();
  myParent.Prefetch();
}

void Shadow::LateUpdate() {
  if (!myParent) return;
  const Vec3 unit = myParent->position();
  transform().SetPositionAndRotation({unit.x + offset.x, unit.y + offset.y, unit.z + offset.z}, myParent->rotation());
}

}  // namespace zirh
