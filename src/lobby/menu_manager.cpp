// Switching the menu scene's panels.
#include "lobby/menu_manager.h"

#include <nlohmann/json.hpp>

#include "account/menu_opener.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/screen_widgets.h"
#include "ui/sound_manager.h"

namespace zirh {

// Switches panels along two paths. A call by name settles the whole list in one pass, while a call
// by reference clears the list first and then opens the given panel. Both end by tracing the
// result. Creation publishes the manager as the world's instance and fills the MenuOpener hook,
// which leads to the by-name path.
void MenuManager::TraceMenu(World& world, const std::string& menuName) {
  if (world.tracing()) world.Trace({{"event", "menu"}, {"name", menuName}, {"widgets", ScreenWidgets(world).Describe()}});
}

void MenuManager::Describe(TypeBuilder<MenuManager>& t) {
  // OpenMenu is overloaded, so the typed pointer is what selects the by-name version for
  // registration.
  void (MenuManager::*byName)(std::string) = &MenuManager::OpenMenu;
  t.Field("menus", &MenuManager::menus).Operation("OpenMenu", byName).Operation("CloseMenus", &MenuManager::CloseMenus);
}
ZIRH_REGISTER_COMPONENT(MenuManager, Component)

MenuManager* MenuManager::Instance(World& world) { return world.GetInstance<MenuManager>(); }

void MenuManager::OnCreate() {
  // The newest manager takes over: each menu scene load brings its own panels.
  world().SetInstance(this);
  // The hook can outlive this manager, so it holds a Ref and checks it on each call instead of
  // keeping a bare pointer.
  Ref<MenuManager> self(this);
  world().Service<MenuOpener>().open = [self](const std::string& name) {
    if (MenuManager* live = self.get()) live->OpenMenu(name);
  };
}

void MenuManager::OpenMenu(std::string menuName) {
  for (Ref<Menu>& ref : menus) {
    Menu* menu = ref.get();
    if (!menu) continue;
    if (menu->menuName == kOfflineRoom || menu->menuName == menuName) menu->Open();
    else if (menu->open) menu->Close();
  }
  TraceMenu(world(), menuName);
}

void MenuManager::OpenMenu(Menu& menu) {
  if (SoundManager* sound = SoundManager::Instance(world())) sound->Play("Hit");
  // Closing must come first: afterwards it would find the new panel's open flag set and hide it
  // again if listed.
  CloseMenus();
  menu.Open();
  TraceMenu(world(), menu.menuName);
}

void MenuManager::CloseMenu(Menu& menu) { menu.Close(); }

void MenuManager::CloseMenus() {
  // Only panels this manager opened (open set) are closed; one shown by other means stays.
  for (Ref<Menu>& ref : menus)
    if (Menu* menu = ref.get(); menu && menu->open) menu->Close();
}

}  // namespace zirh
