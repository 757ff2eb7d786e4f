// MenuOpener: how the account screens open a menu panel by name; the menu manager, in a folder
// above this one, registers itself here when it is created.
#pragma once

#include <functional>
#include <string>

namespace zirh {

class World;

struct MenuOpener {
  std::function<void(const std::string&)> open;
  static void Open(World& world, const std::string& menuName);
};

}  // namespace zirh
