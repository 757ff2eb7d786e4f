// Menu: one panel of the menu scene, known by name, shown and hidden by the menu manager.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"
#include "platform/widgets/call_target.h"

namespace zirh {

class Menu : public Component, public CallTarget {
  ZIRH_COMPONENT(Menu)
 public:
  std::string menuName;
  bool open = false;

  // Buttons that open this panel go by its menu name: "OpenMenu(PlayMenu)".
  std::string CallTargetName() const override { return menuName; }

  void Open();
  void Close();
  // For buttons: asks the menu manager to open this panel alone, with the click sound.
  void OpenMenu();
};

}  // namespace zirh
