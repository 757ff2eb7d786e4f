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
  const Transform* unit = myParent.get();
  if (!unit) return;
  const uint64_t unitVersion = unit->version();
  if (placed_.unit == unit && placed_.unitVersion == unitVersion && placed_.version == transform().version() &&
      placed_.offset == offset)
    return;
  const Vec3 at = unit->position();
  transform().SetPositionAndRotation({at.x + offset.x, at.y + offset.y, at.z + offset.z}, unit->rotation());
  placed_ = {unit, unitVersion, transform().version(), offset};
}

}  // namespace zirh
