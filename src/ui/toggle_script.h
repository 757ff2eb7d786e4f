// ToggleScript: a button's switch between two objects, each flipped on its own.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class ToggleScript : public Component {
  ZIRH_COMPONENT(ToggleScript)
 public:
  Ref<GameObject> _1, _2;

  // Flips the shown state of _1, then of _2: two in opposite states swap.
  void Toggle();
};

}  // namespace zirh
