// Button: a widget that runs its click event when pressed and released over it.
#pragma once

#include "platform/scene/type_info.h"
#include "platform/widgets/selectable.h"

namespace zirh {

class Button : public Selectable {
  ZIRH_COMPONENT(Button)
 public:
  WidgetEvent<> onClick;
  // The close or back button of its panel or pop-up: Escape clicks it while it is the topmost
  // one shown (see EventSystem::Cancel).
  bool cancel = false;

  // A click from code; nothing while the button is not interactable.
  void Click();
  void OnPointerClick(const PointerEventData& e) override;
};

}  // namespace zirh
