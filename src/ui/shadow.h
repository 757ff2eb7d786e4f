// Shadow: keeps a shadow sprite at a fixed world offset below its unit, whatever the unit's
// heading.
#pragma once

#include <cstdint>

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

 private:
  // What the shadow was last placed from: while the unit, the shadow's own chain and the offset
  // are unchanged (a unit at rest), it stands where it would be put again.
  struct Placement {
    const Transform* unit = nullptr;
    uint64_t unitVersion = 0;
    uint64_t version = 0;  // the shadow's chain's after the write
    Vec3 offset;
  };
  Placement placed_;
};

}  // namespace zirh
