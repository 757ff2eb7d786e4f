// A menu panel's open state and visibility.
#include "lobby/menu.h"

#include "lobby/menu_manager.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

void Menu::Describe(TypeBuilder<Menu>& t) {
  t.Field("menuName", &Menu::menuName)
      .Field("open", &Menu::open)
      .Operation("Open", &Menu::Open)
      .Operation("Close", &Menu::Close)
      .Operation("OpenMenu", &Menu::OpenMenu);
}
ZIRH_REGISTER_COMPONENT(Menu, Component)

void Menu::Open() {
  open = true;
  gameObject().SetActive(true);
}

void Menu::Close() {
  open = false;
  gameObject().SetActive(false);
}

void Menu::OpenMenu() {
  // A button names the panel by pointing at it, so the panel hands itself to the manager.
  if (MenuManager* manager = MenuManager::Instance(world())) manager->OpenMenu(*this);
  else world().log().Warning("menu '{}': no MenuManager in the scene to open it; add one", menuName);
}

}  // namespace zirh
