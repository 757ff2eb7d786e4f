// MenuManager: holds the menu scene's panels and shows one at a time, by name from the game's
// logic and by reference from buttons.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lobby/menu.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class MenuManager : public Component {
  ZIRH_COMPONENT(MenuManager)
 public:
  static MenuManager* Instance(World& world);
  // The panel that every call by name opens as well, whatever name is asked for.
  static constexpr std::string_view kOfflineRoom = "(Offline) Room";

  std::vector<Ref<Menu>> menus;

  // Traces what the player sees once a panel opened: its name and the widgets a click reaches.
  static void TraceMenu(World& world, const std::string& menuName);

  // Opens every panel of that name (and the offline room panel), closes the other open ones.
  void OpenMenu(std::string menuName);
  // Plays "Hit", closes every open panel, then opens this one even if it is not listed.
  void OpenMenu(Menu& menu);
  // Buttons reach it as Menu.Close on the panel itself.
  void CloseMenu(Menu& menu);
  void CloseMenus();

 protected:
  void OnCreate() override;
};

}  // namespace zirh
