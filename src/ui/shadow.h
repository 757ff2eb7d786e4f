// Shadow: keeps a shadow sprite at a fixed world offset below its unit, whatever the unit's
// heading.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Shadow : public Component {
  ZIRH_COMPONENT(Shadow)
 public:
  Vec3 offset;
  // The unit, two levels up.
  Ref<Transform> myParent;
  Ref<Transform> self;

 protected:
  void OnFirstFrame() override;
  // After all movement of the frame.
  void LateUpdate() override;
  void Prefetch(FrameHook hook) const override;
};

}  // namespace zirh
