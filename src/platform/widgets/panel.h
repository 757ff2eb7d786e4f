// Panel: a background image grouping widgets, with operations that show and hide it.
#pragma once

#include "platform/scene/type_info.h"
#include "platform/widgets/image.h"

namespace zirh {

class Panel : public Image {
  ZIRH_COMPONENT(Panel)
 public:
  void Show();
  void Hide();
  void SetVisible(bool visible);
  void ToggleVisible();
};

}  // namespace zirh
